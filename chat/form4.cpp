/*
 * Builds the chat window and connects it to its chat client. The upper row holds the read-only
 * conversation beside a fixed-width user list, and a vertical splitter holds that row above a
 * bottom panel with the input and buttons. The buttons and Enter in the input call the client. The
 * client's signals come back to set the caption, insert or clear conversation lines, replace the
 * user list, play sounds, warn of a missing addressee and clear the input. Place, size and panel
 * height are read from Config.ini when the window is built and written by FormDestroy, which the
 * caller must invoke since the destructor does not.
 */
#include "chat/form4.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "chat/chatclient.h"
#include "chat/conversationview.h"
#include "chat/soundplayer.h"
#include "settings/configkeys.h"
#include "settings/inifile.h"
#include "settings/paths.h"

namespace {

namespace config = settings::config;

// Resolved through settings::filePath on every read and write, so both go to the same file.
const QString kConfigFile = QStringLiteral("Config.ini");

constexpr int kInitialWidth = 541;  // client area
constexpr int kInitialHeight = 382;
// Only the constructor's starting value: FormCreate replaces it with the stored height or the
// key's own default.
constexpr int kInitialPanelHeight = 75;
constexpr int kUserListWidth = 191;
// Also subtracted in FormCreate, so conversation plus handle plus panel add up to the window
// height.
constexpr int kSplitterWidth = 4;
constexpr int kTextFontPixels = 15;
constexpr int kUserFontPixels = 13;
constexpr int kMinInputHeight = 22;

// Stored places and sizes are clamped, so a hand-edited Config.ini cannot put the window
// somewhere absurd or give it a size the toolkit refuses.
constexpr int kMinCoordinate = -32000;
constexpr int kMaxCoordinate = 32000;
// Width and height both fall within 200 … 8000; a stored 50 becomes 200.
constexpr int kMinWindowSide = 200;
constexpr int kMaxWindowSide = 8000;
constexpr int kMinPanelHeight = 50;  // the input's one line and the buttons
constexpr int kMaxPanelHeight = 4000;

// A fresh IniFile per call: FormCreate reads through one, FormDestroy writes through another.
settings::IniFile configFile() {
    return settings::IniFile(settings::filePath(kConfigFile));
}

// Pixel sizes, not points, so the text keeps the same height in pixels whatever the screen's DPI.
QFont tahoma(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

// The sound player and client are made in the initialiser list because wireControls dereferences
// both.
TForm4::TForm4(QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_sounds(std::make_unique<chat::SoundPlayer>(chat::SoundPlayer::defaultFolder())),
      m_client(std::make_unique<chat::ChatClient>()),
      m_panelHeight(kInitialPanelHeight) {
    setObjectName(QStringLiteral("Form4"));
    // Closing the chat only hides it; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Controls must exist before wiring, and the splitter before FormCreate sets its sizes.
    createControls();
    wireControls();
    FormCreate();
}

TForm4::~TForm4() = default;

void TForm4::createControls() {
    // Filled only through chat::insertTopLine and emptied only by the client's
    // conversationCleared.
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
    // Stretch 1 gives the conversation all the row's width the fixed-width list leaves.
    upperLayout->addWidget(sMemo1, 1);
    upperLayout->addWidget(sListBox1);

    sMemo2 = new QPlainTextEdit;
    sMemo2->setObjectName(QStringLiteral("sMemo2"));
    sMemo2->setFont(tahoma(kTextFontPixels));
    sMemo2->setAccessibleName(QStringLiteral("Сообщение"));
    // The input may shrink to one line, so the bottom panel can keep its stored height.
    sMemo2->setMinimumHeight(kMinInputHeight);

    // Each button gets its caption as accessible name, and an object name matching its member.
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
    // The stretch pushes the send button to the right edge, apart from the other controls.
    buttons->addStretch(1);
    buttons->addWidget(sButton1);
    auto* panelLayout = new QVBoxLayout(sPanel2);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->setSpacing(2);
    // Stretch 1 makes the input, not the button row, take any height the panel gains.
    panelLayout->addWidget(sMemo2, 1);
    panelLayout->addLayout(buttons);

    sSplitter1 = new QSplitter(Qt::Vertical);
    sSplitter1->setObjectName(QStringLiteral("sSplitter1"));
    sSplitter1->setHandleWidth(kSplitterWidth);
    // Neither part can be dragged down to nothing.
    sSplitter1->setChildrenCollapsible(false);
    sSplitter1->addWidget(upper);
    sSplitter1->addWidget(sPanel2);
    // The conversation takes what the window gains; the bottom panel keeps its height.
    sSplitter1->setStretchFactor(0, 1);
    sSplitter1->setStretchFactor(1, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sSplitter1);
}

void TForm4::wireControls() {
    connect(sButton1, &QPushButton::clicked, this, &TForm4::sButton1Click);
    connect(sButton2, &QPushButton::clicked, this, &TForm4::sButton2Click);
    connect(sButton3, &QPushButton::clicked, this, &TForm4::sButton3Click);
    connect(sButton4, &QPushButton::clicked, this, &TForm4::sButton4Click);
    // Enter in the input is handled in eventFilter before the editor sees it.
    sMemo2->installEventFilter(this);

    const chat::ChatClient* client = m_client.get();
    // The title is set from the current caption first, since captionChanged reports only later
    // changes.
    setWindowTitle(client->caption());
    connect(client, &chat::ChatClient::captionChanged, this, &QWidget::setWindowTitle);
    connect(client, &chat::ChatClient::lineAdded, this,
            [this](const QString& line) { chat::insertTopLine(*sMemo1, line); });
    connect(client, &chat::ChatClient::conversationCleared, sMemo1, &QPlainTextEdit::clear);
    connect(client, &chat::ChatClient::usersChanged, this, &TForm4::showUsers);
    connect(client, &chat::ChatClient::soundDue, this,
            [this](chat::Sound sound) { m_sounds->play(sound); });
    connect(client, &chat::ChatClient::addresseeMissing, this, &TForm4::showAddresseeMissing);
    // The input is emptied only when the client signals inputTaken; sButton1Click itself never
    // clears it, so a send the client does not take keeps the text.
    connect(client, &chat::ChatClient::inputTaken, this, &TForm4::clearInput);
}

void TForm4::setOptions(chat::ChatOptions options) {
    m_client->setOptions(std::move(options));
}

void TForm4::FormCreate() {
    const settings::IniFile ini = configFile();
    const auto clamped = [&ini](const config::KeyName& key, int def, int min, int max) {
        return settings::readClamped(ini, key.section.toString(), key.key.toString(), def, min,
                                     max);
    };
    const int left = clamped(config::kChatLeft, 0, kMinCoordinate, kMaxCoordinate);
    const int top = clamped(config::kChatTop, 0, kMinCoordinate, kMaxCoordinate);
    // A missing key gives the default: no stored width means 541, a stored 9000 becomes 8000.
    const int width = clamped(config::kChatWidth, kInitialWidth, kMinWindowSide, kMaxWindowSide);
    const int height = clamped(config::kChatHeight, kInitialHeight, kMinWindowSide, kMaxWindowSide);
    // Uses the key's own default from configkeys, clamped to 50 … 4000.
    m_panelHeight = settings::readClamped(
        ini, config::kChatPanelHeight.section.toString(), config::kChatPanelHeight.key.toString(),
        config::kChatPanelHeight.def, kMinPanelHeight, kMaxPanelHeight);
    move(left, top);
    resize(width, height);
    // With height 382 and panel 75 the sizes are {303, 75}; std::max keeps the conversation's
    // share from going negative when the stored panel is taller than the window.
    sSplitter1->setSizes({std::max(height - m_panelHeight - kSplitterWidth, 0), m_panelHeight});
}

void TForm4::FormDestroy() {
    // One replacement of Config.ini (the program's end joins it to the other windows' saves).
    settings::IniFile ini = configFile();
    ini.beginBatch();
    config::write(ini, config::kChatLeft, x());
    config::write(ini, config::kChatTop, y());
    config::write(ini, config::kChatWidth, width());
    config::write(ini, config::kChatHeight, height());
    // Until the window has been laid out once, the splitter only holds what was read.
    const int panel = m_laidOut ? sSplitter1->sizes().value(1, m_panelHeight) : m_panelHeight;
    config::write(ini, config::kChatPanelHeight, panel);
    // All five writes reach the file together here.
    ini.commitBatch();
}

void TForm4::showUsers(const QStringList& users) {
    // usersChanged carries the complete list, so the old items are dropped, not merged.
    sListBox1->clear();
    sListBox1->addItems(users);
}

void TForm4::showAddresseeMissing() {
    QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("Не выбран адресат!!!"),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("noAddresseeBox"));
    // Modal: blocks until the listener presses Ok.
    box.exec();
}

void TForm4::clearInput() {
    sMemo2->clear();
    sMemo2->setFocus();
}

int TForm4::selectedUserRow() const {
    const QList<QListWidgetItem*> selected = sListBox1->selectedItems();
    return selected.isEmpty() ? -1 : sListBox1->row(selected.first());
}

void TForm4::sButton1Click() {
    // The row indexes the list as usersChanged last filled it; -1 when no user is chosen.
    m_client->send(sMemo2->toPlainText(), sCheckBox1->isChecked(), selectedUserRow());
}

void TForm4::sButton2Click() {
    m_client->enter();
}

void TForm4::sButton3Click() {
    m_client->leave();
}

void TForm4::sButton4Click() {
    m_client->clearConversation();
}

void TForm4::FormClose() {
    m_client->close();
}

void TForm4::sMemo2KeyDown() {
    // Clicking the button makes Enter take exactly the send button's path.
    sButton1->click();
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sMemo2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only the key is checked, so Enter with any modifier, Shift included, also sends and
        // never inserts a line break.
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
                // Clears only the minimised bit; a maximised window stays maximised when shown
                // again.
                setWindowState(windowState() & ~Qt::WindowMinimized);
                hide();
            },
            Qt::QueuedConnection);
    }
}

void TForm4::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Read by FormDestroy to trust the splitter's sizes.
    m_laidOut = true;
    sMemo2->setFocus();
}

void TForm4::closeEvent(QCloseEvent* event) {
    // The client closes first; accepting then lets the window close, which with WA_QuitOnClose off
    // leaves the program running.
    FormClose();
    event->accept();
}
