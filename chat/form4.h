#pragma once
// The chat window: a TCP client of the listeners' chat. It shows every stage of connecting as
// a line of the conversation (the newest line on top), the users in the chat, public and
// private lines, plays the optional signals and can enter the chat again by itself after a
// lost connection.
//
// Everything runs on the GUI thread. Two handlers wait a fixed time while still handling
// events (lookup 1800 ms, ready-to-send 3000 ms), so other handlers of this window can run
// inside such a wait; see pause().

#include <QElapsedTimer>
#include <QWidget>
#include <memory>

#include "chat/chatoptions.h"

class QCheckBox;
class QFrame;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTcpSocket;
class QTimer;

namespace chat {
class SoundPlayer;
}

class TForm4 : public QWidget {
    Q_OBJECT

public:
    // The creation step: builds the controls and reads the window's place, size and the
    // bottom panel's height from Config.ini.
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    // The main window wires its page "Чат" here.
    void setOptions(chat::ChatOptions options);
    // The chat name of the last entry into the chat ("(" + name + ")" + user number).
    const QString& chatName() const { return m_chatName; }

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
    QTimer* Timer1;          // re-entering after a lost connection
    QTcpSocket* ClientSocket1;

public slots:
    void sButton1Click();
    void sButton2Click();
    void sButton3Click();
    void sButton4Click();
    void Timer1Timer();
    void FormClose();

private slots:
    void ClientSocket1Lookup();
    void ClientSocket1Connecting();
    void ClientSocket1Connect();
    void ClientSocket1Write();
    void ClientSocket1Read();
    void ClientSocket1Disconnect();
    void ClientSocket1Error(int error);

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

    void addLine(const QString& line);
    void pause(int milliseconds);
    void send(const QString& message);

    // The connection as the chat window sees it: open from the start of the lookup until
    // it is closed or fails.
    void openConnection(const QString& host, quint16 port);
    void closeConnection();
    bool connectionOpen() const;

    QString host() const;
    quint16 port() const;
    bool option(const std::function<bool()>& getter) const;

    chat::ChatOptions m_options;
    QString m_chatName;
    std::unique_ptr<chat::SoundPlayer> m_sounds;
    QTimer* m_retryTimer;         // the next attempt after a failed one
    QElapsedTimer m_lastAttempt;  // start of the last attempt to connect
    quint64 m_attempt = 0;        // counts openings and closings; a stale lookup gives up
    bool m_lookingUp = false;
    bool m_pausing = false;
    bool m_laidOut = false;  // shown at least once
    int m_panelHeight;       // as read; the splitter holds it once the window is shown
};
