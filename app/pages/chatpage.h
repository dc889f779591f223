#pragma once
// Page "Чат": the listener's chat name, the four chat options and the button that opens the
// chat window. The chat window reads these controls; the hidden labels hold the chat
// server's host and port, the hidden field the listener's user number.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ChatPage : public QWidget {
    Q_OBJECT
public:
    explicit ChatPage(QWidget* parent = nullptr);

    QLabel* sLabel24;        // "Имя в чате: "
    QLineEdit* sEdit2;       // chat name
    QCheckBox* sCheckBox7;   // sound on every user list
    QCheckBox* sCheckBox8;   // sound on every public message
    QCheckBox* sCheckBox9;   // sound on every private message
    QCheckBox* sCheckBox10;  // reconnect by itself
    QPushButton* sButton16;  // "Открыть чат"
    QLabel* sLabel22;        // chat server host, hidden
    QLabel* sLabel23;        // chat server port, hidden
    QLineEdit* sEdit3;       // user number, hidden
};
