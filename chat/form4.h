#pragma once
// The chat window: shows what the chat's client (chat::ChatClient) announces (the caption,
// every stage of connecting and every message as a line of the conversation with the newest
// line on top, the users in the chat), plays the signals it asks for, and hands the
// listener's buttons and input to it. The connection, its sequences and the chat's state
// live in the client; nothing here is read back by it.

#include <QWidget>
#include <memory>

#include "chat/chatoptions.h"

class QCheckBox;
class QFrame;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

namespace chat {
class ChatClient;
class SoundPlayer;
}  // namespace chat

class TForm4 : public QWidget {
    Q_OBJECT

public:
    // The creation step: builds the controls and reads the window's place, size and the
    // bottom panel's height from Config.ini.
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    // The main window wires its page "Чат" here; the client reads it.
    void setOptions(chat::ChatOptions options);
    const chat::ChatClient& client() const { return *m_client; }

    // The destroy step: writes the window's place, size and the bottom panel's height.
    void FormDestroy();

    QPlainTextEdit* sMemo1;  // the conversation, newest line first
    QListWidget* sListBox1;  // users in the chat
    QSplitter* sSplitter1;
    QFrame* sPanel2;
    QPlainTextEdit* sMemo2;  // the input
    QPushButton* sButton1;   // "Отправить"
    QPushButton* sButton2;   // "Войти в чат"
    QPushButton* sButton3;   // "Покинуть чат"
    QPushButton* sButton4;   // "Очистить чат"
    QCheckBox* sCheckBox1;   // "Личное сообщение"

public slots:
    void sButton1Click();
    void sButton2Click();
    void sButton3Click();
    void sButton4Click();
    void FormClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void wireControls();
    void FormCreate();

    // Enter in the input: a key-down of Enter sends; the Enter character never reaches it.
    void sMemo2KeyDown();

    void showUsers(const QStringList& users);
    void showAddresseeMissing();
    void clearInput();
    // The row of the user chosen in the list, -1 when none is.
    int selectedUserRow() const;

    std::unique_ptr<chat::SoundPlayer> m_sounds;
    std::unique_ptr<chat::ChatClient> m_client;
    bool m_laidOut = false;  // shown at least once
    int m_panelHeight;       // as read; the splitter holds it once the window is shown
};
