#include "chat/form4.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "settings/configkeys.h"
#include "settings/hosts.h"
#include "settings/inifile.h"
#include "settings/paths.h"
#include "chat/conversation.h"
#include "chat/protocol.h"
#include "chat/soundplayer.h"
#include "chat/usernumber.h"

namespace {

namespace config = settings::config;

const QString kConfigFile = QStringLiteral("Config.ini");

constexpr int kInitialWidth = 541;  // client area
constexpr int kInitialHeight = 382;
constexpr int kInitialPanelHeight = 75;
constexpr int kUserListWidth = 191;
constexpr int kSplitterWidth = 4;
constexpr int kTextFontPixels = 15;
constexpr int kUserFontPixels = 13;
constexpr int kMinInputHeight = 22;

// Stored places and sizes are clamped, so a hand-edited Config.ini cannot put the window
// somewhere absurd or give it a size the toolkit refuses.
constexpr int kMinCoordinate = -32000;
constexpr int kMaxCoordinate = 32000;
constexpr int kMinWindowSide = 200;
constexpr int kMaxWindowSide = 8000;
constexpr int kMinPanelHeight = 50;  // the input's one line and the buttons
constexpr int kMaxPanelHeight = 4000;

constexpr int kLookupPauseMs = 1800;
constexpr int kReadyPauseMs = 3000;
constexpr int kReconnectIntervalMs = 1000;

const QString kJoinSound = QStringLiteral("1.wav");
const QString kPublicSound = QStringLiteral("2.wav");
const QString kPrivateSound = QStringLiteral("3.wav");

QString notInChat() {
    return QStringLiteral("Вы не в чате");
}
QString inChat() {
    return QStringLiteral("Вы в чате");
}

settings::IniFile configFile() {
    return settings::IniFile(settings::filePath(kConfigFile));
}

QFont tahoma(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

TForm4::TForm4(QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_sounds(std::make_unique<chat::SoundPlayer>(chat::SoundPlayer::defaultFolder())),
      m_panelHeight(kInitialPanelHeight) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(notInChat());
    // Closing the chat only hides it; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    createControls();
    wireControls();
    FormCreate();
}

TForm4::~TForm4() {
    // The socket, a child, still reports its disconnection while it is destroyed; by then
    // this window is gone.
    ClientSocket1->disconnect(this);
}

void TForm4::createControls() {
    sMemo1 = new QPlainTextEdit;
    sMemo1->setObjectName(QStringLiteral("sMemo1"));
    sMemo1->setReadOnly(true);
    sMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sMemo1->setFont(tahoma(kTextFontPixels));
    sMemo1->setAccessibleName(QStringLiteral("Чат"));

    sListBox1 = new QListWidget;
    sListBox1->setObjectName(QStringLiteral("sListBox1"));
    sListBox1->setFixedWidth(kUserListWidth);
    sListBox1->setFont(tahoma(kUserFontPixels, true));
    sListBox1->setAccessibleName(QStringLiteral("Пользователи в чате"));

    auto* upper = new QWidget;
    auto* upperLayout = new QHBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->setSpacing(0);
    upperLayout->addWidget(sMemo1, 1);
    upperLayout->addWidget(sListBox1);

    sMemo2 = new QPlainTextEdit;
    sMemo2->setObjectName(QStringLiteral("sMemo2"));
    sMemo2->setFont(tahoma(kTextFontPixels));
    sMemo2->setAccessibleName(QStringLiteral("Сообщение"));
    // The input may shrink to one line, so the bottom panel can keep its stored height.
    sMemo2->setMinimumHeight(kMinInputHeight);

    const auto button = [](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(caption);
        return b;
    };
    sButton2 = button("sButton2", QStringLiteral("Войти в чат"));
    sButton3 = button("sButton3", QStringLiteral("Покинуть чат"));
    sButton4 = button("sButton4", QStringLiteral("Очистить чат"));
    sButton1 = button("sButton1", QStringLiteral("Отправить"));
    sCheckBox1 = new QCheckBox(QStringLiteral("Личное сообщение"));
    sCheckBox1->setObjectName(QStringLiteral("sCheckBox1"));
    sCheckBox1->setAccessibleName(sCheckBox1->text());

    sPanel2 = new QFrame;
    sPanel2->setObjectName(QStringLiteral("sPanel2"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sButton2);
    buttons->addWidget(sButton3);
    buttons->addWidget(sButton4);
    buttons->addWidget(sCheckBox1);
    buttons->addStretch(1);
    buttons->addWidget(sButton1);
    auto* panelLayout = new QVBoxLayout(sPanel2);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->setSpacing(2);
    panelLayout->addWidget(sMemo2, 1);
    panelLayout->addLayout(buttons);

    sSplitter1 = new QSplitter(Qt::Vertical);
    sSplitter1->setObjectName(QStringLiteral("sSplitter1"));
    sSplitter1->setHandleWidth(kSplitterWidth);
    sSplitter1->setChildrenCollapsible(false);
    sSplitter1->addWidget(upper);
    sSplitter1->addWidget(sPanel2);
    // The conversation takes what the window gains; the bottom panel keeps its height.
    sSplitter1->setStretchFactor(0, 1);
    sSplitter1->setStretchFactor(1, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sSplitter1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kReconnectIntervalMs);

    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);

    ClientSocket1 = new QTcpSocket(this);
    ClientSocket1->setObjectName(QStringLiteral("ClientSocket1"));
    ClientSocket1->setReadBufferSize(chat::kMaxReadBytes);
}

void TForm4::wireControls() {
    connect(sButton1, &QPushButton::clicked, this, &TForm4::sButton1Click);
    connect(sButton2, &QPushButton::clicked, this, &TForm4::sButton2Click);
    connect(sButton3, &QPushButton::clicked, this, &TForm4::sButton3Click);
    connect(sButton4, &QPushButton::clicked, this, &TForm4::sButton4Click);
    connect(Timer1, &QTimer::timeout, this, &TForm4::Timer1Timer);
    connect(m_retryTimer, &QTimer::timeout, this, &TForm4::sButton2Click);
    sMemo2->installEventFilter(this);

    // The lookup is reported by openConnection(), before the socket is given the host, so
    // that its pause runs before any connecting starts.
    connect(ClientSocket1, &QAbstractSocket::stateChanged, this,
            [this](QAbstractSocket::SocketState state) {
                if (state == QAbstractSocket::ConnectingState) ClientSocket1Connecting();
            });
    connect(ClientSocket1, &QAbstractSocket::connected, this, [this] {
        ClientSocket1Connect();
        // The socket is ready to send as soon as it is connected; the ready handler waits,
        // so it runs from the event loop rather than inside the socket's own signal.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (ClientSocket1->state() == QAbstractSocket::ConnectedState) ClientSocket1Write();
            },
            Qt::QueuedConnection);
    });
    connect(ClientSocket1, &QIODevice::readyRead, this, &TForm4::ClientSocket1Read);
    connect(ClientSocket1, &QAbstractSocket::disconnected, this, &TForm4::ClientSocket1Disconnect);
    connect(ClientSocket1, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { ClientSocket1Error(int(error)); });
}

void TForm4::setOptions(chat::ChatOptions options) {
    m_options = std::move(options);
}

void TForm4::FormCreate() {
    const settings::IniFile ini = configFile();
    const auto clamped = [&ini](const config::KeyName& key, int def, int min, int max) {
        return settings::readClamped(ini, key.section.toString(), key.key.toString(), def, min,
                                     max);
    };
    const int left = clamped(config::kChatLeft, 0, kMinCoordinate, kMaxCoordinate);
    const int top = clamped(config::kChatTop, 0, kMinCoordinate, kMaxCoordinate);
    const int width = clamped(config::kChatWidth, kInitialWidth, kMinWindowSide, kMaxWindowSide);
    const int height = clamped(config::kChatHeight, kInitialHeight, kMinWindowSide, kMaxWindowSide);
    m_panelHeight = settings::readClamped(
        ini, config::kChatPanelHeight.section.toString(), config::kChatPanelHeight.key.toString(),
        config::kChatPanelHeight.def, kMinPanelHeight, kMaxPanelHeight);
    move(left, top);
    resize(width, height);
    sSplitter1->setSizes({std::max(height - m_panelHeight - kSplitterWidth, 0), m_panelHeight});
}

void TForm4::FormDestroy() {
    settings::IniFile ini = configFile();
    config::write(ini, config::kChatLeft, x());
    config::write(ini, config::kChatTop, y());
    config::write(ini, config::kChatWidth, width());
    config::write(ini, config::kChatHeight, height());
    // Until the window has been laid out once, the splitter only holds what was read.
    const int panel = m_laidOut ? sSplitter1->sizes().value(1, m_panelHeight) : m_panelHeight;
    config::write(ini, config::kChatPanelHeight, panel);
}

QString TForm4::host() const {
    if (m_options.host) return m_options.host();
    return settings::readHosts(configFile()).chat;
}

quint16 TForm4::port() const {
    if (!m_options.port) return settings::readHosts(configFile()).chatPort;
    bool ok = false;
    const int value = m_options.port().trimmed().toInt(&ok);
    // A caption that is not a port makes the attempt fail like an unreachable server.
    return ok && value > 0 && value <= 65535 ? quint16(value) : quint16(0);
}

bool TForm4::option(const std::function<bool()>& getter) const {
    return getter && getter();
}

void TForm4::addLine(const QString& line) {
    chat::insertTopLine(*sMemo1, line);
}

void TForm4::pause(int milliseconds) {
    // A pause asked for while this window already waits returns at once: waits nested
    // inside waits would pile up on the stack for as long as a failing server keeps the
    // handlers coming.
    if (m_pausing) return;
    m_pausing = true;
    QPointer<TForm4> self(this);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec();
    if (self) m_pausing = false;
}

void TForm4::send(const QString& message) {
    if (ClientSocket1->state() == QAbstractSocket::ConnectedState)
        ClientSocket1->write(chat::toWire(message));
}

void TForm4::openConnection(const QString& hostName, quint16 portNumber) {
    const quint64 attempt = ++m_attempt;
    m_lastAttempt.start();
    m_lookingUp = true;
    QPointer<TForm4> self(this);
    ClientSocket1Lookup();
    // Leaving or entering again during the lookup's pause ends this attempt.
    if (!self || attempt != m_attempt) return;
    m_lookingUp = false;
    ClientSocket1->connectToHost(hostName, portNumber);
}

void TForm4::closeConnection() {
    ++m_attempt;
    m_lookingUp = false;
    // A connected socket reports its disconnection from here, so the disconnect handling
    // runs before the close completes.
    ClientSocket1->abort();
}

bool TForm4::connectionOpen() const {
    return m_lookingUp || ClientSocket1->state() != QAbstractSocket::UnconnectedState;
}

void TForm4::sButton1Click() {
    const bool isPrivate = sCheckBox1->isChecked();
    const QList<QListWidgetItem*> selected = sListBox1->selectedItems();
    if (isPrivate && selected.isEmpty()) {
        QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("Не выбран адресат!!!"),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("noAddresseeBox"));
        box.exec();
        return;
    }
    const QString text = sMemo2->toPlainText();
    send(isPrivate ? chat::privateMessage(selected.first()->text(), m_chatName, text)
                   : chat::publicMessage(m_chatName, text));
    sMemo2->clear();
    sMemo2->setFocus();
}

void TForm4::sButton2Click() {
    m_retryTimer->stop();
    const QString hostName = host();
    const quint16 portNumber = port();
    const quint32 number = chat::userNumber();
    m_chatName = chat::chatName(m_options.nickname ? m_options.nickname() : QString(), number);
    if (m_options.showUserNumber) m_options.showUserNumber(QString::number(number));
    if (connectionOpen()) closeConnection();
    openConnection(hostName, portNumber);
    Timer1->stop();
}

void TForm4::sButton3Click() {
    m_retryTimer->stop();
    if (connectionOpen()) closeConnection();
    sListBox1->clear();
    sMemo1->clear();
    Timer1->stop();
}

void TForm4::sButton4Click() {
    sMemo1->clear();
}

void TForm4::Timer1Timer() {
    if (option(m_options.reconnect)) sButton2Click();
}

void TForm4::FormClose() {
    sButton3Click();
    if (connectionOpen()) closeConnection();
    sListBox1->clear();
    sMemo1->clear();
}

void TForm4::sMemo2KeyDown() {
    sButton1->click();
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sMemo2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            sMemo2KeyDown();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm4::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Minimising hides the window; the conversation goes on. The state is reset so that
        // showing it again brings it back as it was.
        QMetaObject::invokeMethod(
            this,
            [this] {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                hide();
            },
            Qt::QueuedConnection);
    }
}

void TForm4::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_laidOut = true;
    sMemo2->setFocus();
}

void TForm4::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TForm4::ClientSocket1Lookup() {
    Timer1->stop();
    addLine(QStringLiteral("Идет поиск чата..."));
    pause(kLookupPauseMs);
}

void TForm4::ClientSocket1Connecting() {
    addLine(QStringLiteral("Соединяемся..."));
}

void TForm4::ClientSocket1Connect() {
    setWindowTitle(inChat());
    addLine(QStringLiteral("Добро пожаловать в чат!"));
    Timer1->stop();
}

void TForm4::ClientSocket1Write() {
    addLine(QStringLiteral("Можете отправлять и принимать сообщения."));
    pause(kReadyPauseMs);
}

void TForm4::ClientSocket1Read() {
    // The socket's read buffer is capped, so one read is at most kMaxReadBytes.
    const chat::Received message = chat::parse(chat::fromWire(ClientSocket1->readAll()));
    switch (message.kind) {
        case chat::Received::Kind::UserList:
            sListBox1->clear();
            for (const QString& user : message.users) {
                sListBox1->addItem(user);
                if (option(m_options.signalInOut)) m_sounds->play(kJoinSound);
            }
            break;
        case chat::Received::Kind::Public:
            addLine(chat::publicLine(message.sender, message.text));
            if (option(m_options.signalPublic)) m_sounds->play(kPublicSound);
            break;
        case chat::Received::Kind::NameRequest:
            send(chat::nameReply(m_chatName));
            break;
        case chat::Received::Kind::Private:
            if (chat::isForMe(message, m_chatName))
                addLine(chat::privateLine(message.sender, message.text));
            if (option(m_options.signalPrivate)) m_sounds->play(kPrivateSound);
            break;
        case chat::Received::Kind::Ignored:
            break;
    }
}

void TForm4::ClientSocket1Disconnect() {
    setWindowTitle(notInChat());
    addLine(QStringLiteral("Отключились от чата"));
    sListBox1->clear();
    Timer1->start();
}

void TForm4::ClientSocket1Error(int error) {
    // A peer that closes the connection is a disconnection, reported by the disconnect
    // handling that follows; the reconnect timer takes it from there.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    setWindowTitle(notInChat());
    closeConnection();
    sButton3Click();
    if (option(m_options.reconnect)) {
        // The next attempt starts from the event loop (the socket may not be ready for one
        // inside its error signal), and never sooner than a lookup's pause after the last
        // one began, so a server that refuses at once is not called in a tight loop.
        const qint64 wait = std::max<qint64>(0, kLookupPauseMs - m_lastAttempt.elapsed());
        m_retryTimer->start(int(wait));
    }
    addLine(QStringLiteral("Сервер недоступен!"));
}
