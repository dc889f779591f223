/*
 * Builds and runs the player's main window: six tab pages in a fixed-size tab widget, a tray icon
 * with its menu, the search and genre menus, five timers, and the wiring from every page control
 * to handlers that drive the player, schedule, recorder and lists. The member list creates the
 * player, schedule, notifications, list dialogs and list objects, which share the player and
 * dialogs. Closing the window or choosing Выход only emits programEndRequested. Minimising hides
 * the window to the tray when a notification area exists.
 */
#include "app/tform1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/buttonimages.h"
#include "app/programicon.h"
#include "app/captions.h"
#include "app/connectivity.h"
#include "app/controls.h"
#include "app/listdialogs.h"
#include "app/pages/chatpage.h"
#include "app/pages/controlpage.h"
#include "app/pages/equalizerpage.h"
#include "app/pages/mystationspage.h"
#include "app/pages/settingspage.h"
#include "app/pages/updatespage.h"
#include "app/paintbox.h"
#include "settings/paths.h"
#include "app/themes.h"
#include "desktop/notifications.h"
#include "lists/favourites.h"
#include "lists/mystations.h"
#include "lists/searchservices.h"
#include "lists/tracksearch.h"
#include "playback/player.h"
#include "recording/recorder.h"
#include "video/tformplayer.h"
#include "stations/genres.h"
#include "updates/tform3.h"

using controls::menuEntry;
using controls::named;

namespace {

// The caption at start; Timer2Timer later builds each new title from the current one.
const QString kDesignedCaption = QStringLiteral(" Интернет радио Zarlo       ");

// Designed screen position of the window.
constexpr int kDesignedLeft = 204;
constexpr int kDesignedTop = 282;

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_player(new playback::Player(this)),
      m_schedule(new scheduler::Schedule(std::make_unique<scheduler::LogindPowerControl>(), this)),
      m_notices(new desktop::Notifications(this)),
      m_listDialogs(std::make_unique<ListDialogs>(this)),
      m_ownStations(new lists::MyStations(m_player, m_listDialogs.get(), this)),
      m_favourites(new lists::Favourites(m_player, m_ownStations, m_listDialogs.get(), this)),
      m_search(new lists::TrackSearch(m_listDialogs.get(), this)),
      m_config(settings::filePath(QStringLiteral("Config.ini"))) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kDesignedCaption);
    setWindowIcon(programIcon());

    sPageControl1 =
        named(new QTabWidget(this), QStringLiteral("sPageControl1"), captions::kProgramTitle);
    m_control = new ControlPage;
    m_settings = new SettingsPage;
    m_equalizer = new EqualizerPage;
    m_updates = new UpdatesPage;
    m_myStations = new MyStationsPage;
    m_chat = new ChatPage;
    // pages and pageNames are paired by index, so the updates page is named sTabSheet5 and my
    // stations sTabSheet4; both arrays must keep the same length and order.
    const std::pair<QWidget*, const char*> pages[] = {
        {m_control, "Управление"}, {m_settings, "Настройки"}, {m_equalizer, "Эквалайзер"},
        {m_updates, "Обновления"}, {m_myStations, "Мои станции"}, {m_chat, "Чат"}};
    const char* const pageNames[] = {"sTabSheet1", "sTabSheet2", "sTabSheet3", "sTabSheet5", "sTabSheet4", "sTabSheet6"};
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        const QString caption = QString::fromUtf8(pages[i].second);
        named(pages[i].first, QString::fromLatin1(pageNames[i]), caption);
        sPageControl1->addTab(pages[i].first, caption);
    }
    // The control page is the one shown first.
    sPageControl1->setCurrentIndex(0);

    // The window fits its size to its pages.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sPageControl1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Placed at the fixed designed screen position rather than centred.
    move(kDesignedLeft, kDesignedTop);

    // buildMenus must run before buildTray, which hands PopupMenu1 to the tray icon, and
    // buildTimers before the window is shown, since showEvent starts Timer2.
    buildMenus();
    buildTimers();
    buildTray();
    connectControls();
    connectPlayer();
    connectLists();
    FormCreate();
}

TForm1::~TForm1() {
    // A window whose start-up did not start the engine leaves it to whoever did.
    if (m_engineStarted)
        releaseAudio();
}

void TForm1::buildMenus() {
    PopupMenu1 = named(new QMenu(this), QStringLiteral("PopupMenu1"), captions::kProgramTitle);
    connect(menuEntry(PopupMenu1, QStringLiteral("N1"), QStringLiteral("Развернуть"), 8), &QAction::triggered, this,
            &TForm1::N1Click);
    connect(menuEntry(PopupMenu1, QStringLiteral("N4"), QStringLiteral("О программе"), 9), &QAction::triggered, this,
            &TForm1::N4Click);
    // Sound on/off in the tray menu runs the same handler as the mute glyph and image on the
    // control page.
    connect(menuEntry(PopupMenu1, QStringLiteral("N20"), QStringLiteral("Звук Выкл/Вкл"), 21), &QAction::triggered,
            this, &TForm1::sSpeedButton7Click);
    // Opens the chat window, like the chat page's button.
    connect(menuEntry(PopupMenu1, QStringLiteral("N5"), QStringLiteral("Открыть чат"), 25), &QAction::triggered, this,
            &TForm1::sButton16Click);
    PopupMenu1->addSeparator();
    connect(menuEntry(PopupMenu1, QStringLiteral("N3"), QStringLiteral("Выход"), 10), &QAction::triggered, this,
            &TForm1::N3Click);

    PopupMenu2 = named(new QMenu(this), QStringLiteral("PopupMenu2"), QStringLiteral("Поисковик"));
    const auto& services = lists::searchServices();
    // Each entry captures its index i, so searchMenuClick learns which entry of searchServices was
    // picked; the order of that list fixes the mapping.
    for (int i = 0; i < int(services.size()); ++i) {
        const lists::SearchService& service = services[std::size_t(i)];
        QAction* entry = menuEntry(PopupMenu2, QString::fromLatin1(service.menuItem),
                                   lists::searchCaption(service), service.image);
        connect(entry, &QAction::triggered, this, [this, i] { searchMenuClick(i); });
    }

    PopupMenu3 = named(new QMenu(this), QStringLiteral("PopupMenu3"), QStringLiteral("Фильтр музыкальных жанров"));
    // The all-stations entry comes first with its own handler; each genre entry that follows
    // passes its index g in stations::genres() to showGenre.
    connect(menuEntry(PopupMenu3, QStringLiteral("N2"), QStringLiteral("ВСЕ СТАНЦИИ")), &QAction::triggered, this,
            &TForm1::N2Click);
    const auto genres = stations::genres();
    for (int g = 0; g < int(genres.size()); ++g) {
        QAction* entry = menuEntry(PopupMenu3, QString::fromUtf8(genres[std::size_t(g)].menuItem),
                                   QString::fromUtf8(genres[std::size_t(g)].caption));
        connect(entry, &QAction::triggered, this, [this, g] { showGenre(g); });
    }
}

void TForm1::buildTimers() {
    // Intervals in ms: clock 1 s, connection indicator 0.5 s, spectrum 10 ms (a hundred
    // frames a second), watchdog 5 s, title scrolling 35 ms.
    const std::pair<QTimer**, int> timers[] = {
        {&Timer1, 1000}, {&Timer2, 500}, {&Timer3, 10}, {&Timer4, 5000}, {&Timer5, 35}};
    // Names run Timer1 to Timer5 in array order, so the pairs must stay in this order for the
    // connections below to reach the right timers.
    int number = 1;
    for (const auto& [timer, interval] : timers) {
        *timer = new QTimer(this);
        (*timer)->setObjectName(QStringLiteral("Timer%1").arg(number++));
        (*timer)->setInterval(interval);
    }
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(Timer4, &QTimer::timeout, this, &TForm1::Timer4Timer);
    connect(Timer5, &QTimer::timeout, this, &TForm1::Timer5Timer);
    // Timer3 belongs to the spectrum display, which runs it while the display can be seen;
    // the title's scroll (Timer5) and the caption's indicator (Timer2) likewise run only
    // while there is someone to see them (updateTitleShown, showEvent).
    for (QTimer* timer : {Timer1, Timer4})
        timer->start();
}

void TForm1::buildTray() {
    TrayIcon1 = new QSystemTrayIcon(programIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(captions::kProgramTitle);
    TrayIcon1->setContextMenu(PopupMenu1);
    // A single or double click on the icon restores the window; the context menu is left to the
    // tray icon itself.
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            N1Click();
    });
    // The icon is created even without a notification area but shown only when one exists, the
    // same test hideToTray makes.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon1->show();
}

void TForm1::connectControls() {
    ControlPage* c = m_control;
    SettingsPage* s = m_settings;
    connect(c->sSpeedButton6, &QToolButton::clicked, this, &TForm1::sSpeedButton6Click);
    connect(c->sTrackBar1, &QSlider::valueChanged, this, &TForm1::sTrackBar1Change);
    // Play/stop: the hidden text button and the glyph run the same handler; the glyph
    // presses the text button so that both are one control.
    connect(c->sButton1, &QPushButton::clicked, this, &TForm1::sButton1Click);
    connect(c->sSpeedButton2, &QToolButton::clicked, c->sButton1, &QPushButton::click);
    // The listener's choices only: selections made by the program tune by their own steps.
    connect(c->sComboBox1, &QComboBox::activated, this, &TForm1::sComboBox1Change);
    connect(s->sComboBox2, &QComboBox::activated, this, &TForm1::sComboBox2Change);
    // toggled also fires when a button is unchecked; only the button being checked runs its
    // handler.
    connect(s->sRadioButton1, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            sRadioButton1Click();
    });
    connect(s->sRadioButton2, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            sRadioButton2Click();
    });
    // Selections the program makes (restored settings, a list set by a test or by another
    // part) change what the next start plays without tuning.
    connect(c->sComboBox1, &QComboBox::currentIndexChanged, m_player, &playback::Player::setChannel);
    connect(s->sComboBox2, &QComboBox::currentIndexChanged, m_player, &playback::Player::setServer);
    connect(s->sCheckBox4, &QCheckBox::toggled, m_player, &playback::Player::setBalloonWanted);
    connect(c->sImage1, &QToolButton::clicked, this, &TForm1::sSpeedButton7Click);
    connect(c->sSpeedButton7, &QToolButton::clicked, this, &TForm1::sSpeedButton7Click);
    // Label2 has no click signal: eventFilter turns its left-button release into Label2Click and
    // its show or hide into updateTitleShown.
    c->Label2->installEventFilter(this);
    // Each band slider captures its index b, so bandChange knows which band moved.
    for (int b = 0; b < int(m_equalizer->bands.size()); ++b)
        connect(m_equalizer->bands[std::size_t(b)], &QSlider::valueChanged, this, [this, b] { bandChange(b); });
    connect(m_equalizer->sTrackBar13, &QSlider::valueChanged, this, &TForm1::sTrackBar13Change);

    connect(s->sComboBox25, &QComboBox::activated, this, &TForm1::sComboBox25Change);
    connect(c->sSpeedButton8, &QToolButton::clicked, this, &TForm1::sSpeedButton8Click);
    connect(s->ed_ProxyServer, &QLineEdit::textChanged, m_player, &playback::Player::setProxyText);
    connect(s->ed_ProxyServer, &QLineEdit::textChanged, this, &TForm1::ed_ProxyServerChange);
    connect(s->sCheckBox2, &QCheckBox::clicked, this, &TForm1::ed_ProxyServerChange);
    connect(s->sButton14, &QPushButton::clicked, this, &TForm1::sButton14Click);
    // The buffer menu's entries are looked up by object name in the settings page's PopupMenu4; a
    // name that is not found is skipped and its handler stays unconnected.
    const std::pair<const char*, void (TForm1::*)()> bufferEntries[] = {
        {"default1", &TForm1::default1Click}, {"N01", &TForm1::N01Click}, {"N110", &TForm1::N110Click},
        {"N111", &TForm1::N111Click},         {"N21", &TForm1::N21Click}, {"N22", &TForm1::N22Click},
        {"N31", &TForm1::N31Click},           {"N32", &TForm1::N32Click}, {"N41", &TForm1::N41Click},
        {"N42", &TForm1::N42Click},           {"N51", &TForm1::N51Click}};
    for (const auto& [name, handler] : bufferEntries) {
        if (auto* entry = s->PopupMenu4->findChild<QAction*>(QString::fromLatin1(name)))
            connect(entry, &QAction::triggered, this, handler);
    }
    // Each genre list captures its index g for genreListChange.
    for (int g = 0; g < ControlPage::kGenreListCount; ++g)
        connect(c->genreLists[std::size_t(g)], &QComboBox::activated, this, [this, g] { genreListChange(g); });
    connect(s->sTrackBar14, &QSlider::valueChanged, this, &TForm1::sTrackBar14Change);
    connect(s->sTrackBar2, &QSlider::valueChanged, this, &TForm1::sTrackBar2Change);
    connect(s->sComboBox3, &QComboBox::activated, this, &TForm1::sComboBox3Select);
    connect(s->sCheckBox5, &QCheckBox::toggled, this, &TForm1::sCheckBox5Click);
    connect(s->sButton10, &QPushButton::clicked, this, &TForm1::sButton10Click);
    // The schedule writes the clock text straight into the control page's label; sCheckBox5Click
    // only shows or hides that label.
    connect(m_schedule, &scheduler::Schedule::clockChanged, c->sLabelFX1, &QLabel::setText);
    // The timed stop ends with the window out of sight (the power-off, when ticked, follows);
    // the timed start leaves it as it is.
    connect(m_schedule, &scheduler::Schedule::timedStop, this, [this] {
        m_player->timedStop();
        hideToTray();
    });
    connect(m_schedule, &scheduler::Schedule::timedStart, m_player, &playback::Player::timedStart);
    connect(c->sButton11, &QPushButton::clicked, this, &TForm1::sButton11Click);
    connect(m_updates->sButton15, &QPushButton::clicked, this, &TForm1::sButton15Click);
    connect(m_chat->sButton16, &QPushButton::clicked, this, &TForm1::sButton16Click);
    // Each text button and its glyph counterpart share one handler.
    connect(c->sButton6, &QPushButton::clicked, this, &TForm1::sButton6Click);
    connect(c->sSpeedButton1, &QToolButton::clicked, this, &TForm1::sButton6Click);
    connect(c->sButton2, &QPushButton::clicked, this, &TForm1::sButton2Click);
    connect(c->sSpeedButton4, &QToolButton::clicked, this, &TForm1::sButton2Click);
    connect(c->sButton4, &QPushButton::clicked, this, &TForm1::sButton4Click);
    connect(c->sSpeedButton5, &QToolButton::clicked, this, &TForm1::sButton4Click);
    connect(c->sComboBox4, &QComboBox::activated, this, &TForm1::sComboBox4Change);
    MyStationsPage* own = m_myStations;
    connect(own->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(own->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(own->ValueListEditor1, &QTableWidget::cellDoubleClicked, this, &TForm1::ValueListEditor1DblClick);
    connect(own->ValueListEditor1, &QTableWidget::currentCellChanged, m_ownStations,
            &lists::MyStations::setCurrentRow);
    connectSound();
    connectRecorder();
}

void TForm1::N1Click() {
    // showNormal undoes both the hidden and minimised states; raise and activateWindow then bring
    // the window to the front.
    showNormal();
    raise();
    activateWindow();
}

void TForm1::N3Click() {
    emit programEndRequested();
}

void TForm1::N4Click() {
    // With no about box the entry does nothing; exec blocks in a nested event loop until the box
    // is closed.
    if (m_aboutBox)
        m_aboutBox->exec();
}

void TForm1::sButton16Click() {
    // Without a chat window the button does nothing.
    if (!m_chatWindow)
        return;
    m_chatWindow->show();
    m_chatWindow->raise();
    m_chatWindow->activateWindow();
}

void TForm1::sButton10Click() {
    if (!m_timerWindow)
        return;
    // The timer dialog opens 80 pixels right of and below the main window's corner.
    m_timerWindow->move(pos() + QPoint(80, 80));
    m_timerWindow->show();
    m_timerWindow->raise();
}

void TForm1::sButton11Click() {
    if (m_videoPlayer) m_videoPlayer->showFrom(this);
}

void TForm1::sButton15Click() {
    // Created on first use, owned by this window, and kept: the notes are fetched once.
    if (!m_form3) {
        // The updates window is given the web host, and its own request to end the program is
        // forwarded as this window's.
        m_form3 = new TForm3(m_hosts.web, this);
        connect(m_form3, &TForm3::programEndRequested, this, &TForm1::programEndRequested);
    }
    // The 40-pixel offset from this window is applied again on each open, so the updates window
    // follows the main window.
    m_form3->move(pos() + QPoint(40, 40));
    m_form3->show();
    m_form3->raise();
}

void TForm1::sCheckBox5Click() {
    m_control->sLabelFX1->setVisible(m_settings->sCheckBox5->isChecked());
}

void TForm1::sTrackBar14Change() {
    m_settings->Label5->setText(QString::number(m_settings->sTrackBar14->value()));
    // The slider's value goes both to its label and to the recorder; for example, 30 shows "30"
    // and sets a cut pause of 30.
    m_recorder->setCutPause(m_settings->sTrackBar14->value());
}

// Example: a value of 128 gives an opacity of 128/255, about 0.50, while 0 makes the window fully
// transparent.
void TForm1::sTrackBar2Change() {
    // The slider's position is the window's alpha, 255 opaque.
    setWindowOpacity(m_settings->sTrackBar2->value() / 255.0);
}

void TForm1::sComboBox3Select() {
    applyTheme();
}

void TForm1::Timer1Timer() {
    // The clock text (shown or not), then the schedule's comparison.
    m_schedule->tick(QDateTime::currentDateTime());
}

void TForm1::Timer2Timer() {
    // indicatorCaption also receives the current title, so each tick builds the new caption from
    // the previous one.
    setWindowTitle(
        connectivity::indicatorCaption(connectivity::hasConnection(), m_player->state().playing, windowTitle()));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A release, not a press, of the left button counts as a click on Label2.
    if (watched == m_control->Label2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        Label2Click();
    // Showing or hiding the spectrum box or the title label rechecks whether its timer needs to
    // run.
    if (watched == m_control->PaintBox1 && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        updateSpectrumShown();
    if (watched == m_control->Label2 && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        updateTitleShown();
    // The base result is returned, so the watched widgets still receive every one of these events.
    return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The caption is right the moment the window appears, then follows the connection.
    Timer2Timer();
    Timer2->start();
}

void TForm1::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // While the window is hidden the caption is not refreshed; showEvent brings it up to date at
    // once.
    Timer2->stop();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The close command ends the whole program at once; the windows are deleted later by
    // the program entry.
    event->ignore();
    emit programEndRequested();
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Minimising or restoring changes what can be seen, so the spectrum and title timers are
        // rechecked on every state change.
        updateSpectrumShown();
        updateTitleShown();
    }
    // Only a change into the minimised state goes on toward the tray.
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Without a notification area a hidden window could not be brought back, so it is then
    // minimised the usual way.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QMetaObject::invokeMethod(this, &TForm1::hideToTray, Qt::QueuedConnection);
}

void TForm1::hideToTray() {
    // Without a notification area a hidden window could not be brought back.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    // The minimised flag is cleared first, so a later show brings the window back in its normal
    // state.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    hide();
}
