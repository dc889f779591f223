#pragma once
// Page "Мои станции": the listener's own stations (name and stream address) in a two-column
// table, with the add and remove buttons. The rows are lists::MyStations'; the page shows them.

#include <QList>
#include <QWidget>

#include "lists/station.h"

class QPushButton;
class QTableWidget;

class MyStationsPage : public QWidget {
    Q_OBJECT
public:
    explicit MyStationsPage(QWidget* parent = nullptr);

    // The rows and the current row, without running the table's change actions.
    void showStations(const QList<lists::Station>& rows, int current);

    QTableWidget* ValueListEditor1;
    QPushButton* Button1;  // "Добавить"
    QPushButton* Button2;  // "Удалить"
};
