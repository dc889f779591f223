#pragma once
// Page "Обновления": the release notes and the button that opens the update window. The
// program's own version text is kept in a hidden label, compared as text.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class UpdatesPage : public QWidget {
    Q_OBJECT
public:
    explicit UpdatesPage(QWidget* parent = nullptr);

    QPlainTextEdit* sMemo1;  // release notes
    QPushButton* sButton15;  // "Скачать"
    QLabel* sLabel21;        // own version text, hidden
};
