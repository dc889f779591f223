#pragma once
// Page "Мои станции": the listener's own stations (name and stream address) in a two-column
// table, with the add and remove buttons.

#include <QWidget>

class QPushButton;
class QTableWidget;

namespace settings {
class IniFile;
}

class MyStationsPage : public QWidget {
    Q_OBJECT
public:
    explicit MyStationsPage(QWidget* parent = nullptr);

    // Adds a station into the current row when that row is empty, else at the end.
    void addStation(const QString& name, const QString& address);
    // Mystation.ini: "RowCount"/"Count" is the number of station rows plus one; stations are
    // "Channel"/"NameN" and "UrlN" for N = 1 .. Count - 1, added as the add button adds them
    // (a station without a name is left out).
    void loadIniFiles(const settings::IniFile& file);

    QTableWidget* ValueListEditor1;
    QPushButton* Button1;  // "Добавить"
    QPushButton* Button2;  // "Удалить"
};
