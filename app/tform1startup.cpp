// The start-up sequence of the main window, in its fixed order. Steps that need the audio
// engine, the update check or another window's part are named here and filled by those parts.

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "app/captions.h"
#include "app/controls.h"
#include "app/directoryedit.h"
#include "app/pages/chatpage.h"
#include "app/pages/controlpage.h"
#include "app/pages/equalizerpage.h"
#include "app/pages/settingspage.h"
#include "app/pages/updatespage.h"
#include "settings/configkeys.h"
#include "settings/preferences.h"
#include "settings/paths.h"
#include "app/themes.h"
#include "app/tform1.h"
#include "lists/favourites.h"
#include "lists/mystations.h"
#include "lists/searchservices.h"
#include "lists/tracksearch.h"
#include "playback/player.h"
#include "recording/recorder.h"
#include "sound/spectrumview.h"
#include "updates/updatecheck.h"

namespace config = settings::config;

namespace {

bool onSomeScreen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableVirtualGeometry().intersects(frame))
            return true;
    }
    return false;
}

}  // namespace

void TForm1::FormCreate() {
    checkForUpdateAtStartup();   // 1
    fillThemes();                // 2
    copyProxyText();             // 3
    setNetPreBuffer();           // 4
    resetControls();             // 5-8, 10, 11 (9 below, in its place)
    LoadIniFiles();              // 12
    listOutputDevices();         // 13
    restoreOutputDevice();       // 14
    loadAacPlugin();             // 15
    setPlaylistProcessing();     // 16
    if (!initAudio())            // 17
        return;
    openSettingsFiles();         // 18
    restoreSettings();           // 19
    applyTheme();                // 20
    loadFavourites();            // 21
    showClockChoice();           // 22
    createInitialStream();       // 23
}

void TForm1::checkForUpdateAtStartup() {
    // The start-up does not wait for the answer: the page stays hidden until the published
    // version turns out to differ.
    sPageControl1->setTabVisible(sPageControl1->indexOf(m_updates), false);
    auto* check = new updates::UpdateCheck(this);
    connect(check, &updates::UpdateCheck::notesLoaded, m_updates->sMemo1, &QPlainTextEdit::setPlainText);
    connect(check, &updates::UpdateCheck::finished, this, [this, check](updates::UpdateCheck::Outcome outcome) {
        sPageControl1->setTabVisible(sPageControl1->indexOf(m_updates),
                                     outcome == updates::UpdateCheck::Outcome::NewVersion);
        check->deleteLater();
    });
    // The hosts are taken for the rest of the run later (step 18); the check needs its own now.
    check->start(settings::readHosts(m_config).web);
}

void TForm1::fillThemes() {
    themes::switchOn();
    m_settings->sComboBox3->addItems(themes::names());
}

void TForm1::resetControls() {
    ControlPage* c = m_control;
    SettingsPage* s = m_settings;
    // The mute picture's hint and the play and record controls show the player's first state.
    showState(m_player->state());
    c->sTrackBar1->setRange(0, 100);
    c->sTrackBar1->setValue(50);
    c->Label12->setText(QStringLiteral("50"));
    s->sComboBox24->setCurrentIndex(0);
    s->sTrackBar14->setValue(0);
    s->Label5->setText(QStringLiteral("0"));
    createSpectrumPainter();
    s->sRadioButton1->setChecked(true);
    for (QComboBox* list : c->genreLists)
        list->hide();
}

void TForm1::createSpectrumPainter() {
    // The painter has its first settings since connectSound(); the box shows its background.
    m_spectrum->clear();
}

void TForm1::LoadIniFiles() {
    m_ownStations->loadIniFiles();
}

void TForm1::restoreOutputDevice() {
    QComboBox* devices = m_settings->sComboBox25;
    m_storedDevice = config::read(
        m_config, config::KeyName{config::kOutputDeviceIndex.section, config::kOutputDeviceIndex.key},
        devices->currentIndex());
    controls::selectQuietly(devices, m_storedDevice);
}

void TForm1::openSettingsFiles() {
    // Config.ini, Equalizer.ini and favorites.ini are opened by name at every use; only the
    // hosts are taken once.
    m_hosts = settings::readHosts(m_config);
    m_player->setHosts(m_hosts);
    m_search->setHosts(lists::readSearchHosts(m_config));
    m_chat->sLabel22->setText(m_hosts.chat);
    m_chat->sLabel23->setText(QString::number(m_hosts.chatPort));
}

void TForm1::restoreSettings() {
    ControlPage* c = m_control;
    SettingsPage* s = m_settings;
    const settings::Preferences p = settings::loadPreferences(m_config);

    s->sCheckBox3->setChecked(p.startInTray);
    if (p.startInTray) {
        // Handled once the event loop runs: the window is shown and hidden at once.
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() | Qt::WindowMinimized); }, Qt::QueuedConnection);
    }
    c->sTrackBar1->setValue(p.volume);
    s->sTrackBar14->setValue(p.cutPause);
    m_equalizer->sTrackBar13->setValue(p.balance);

    // The window's size follows its pages, so only the position is taken over; a position
    // on no screen (a monitor gone) keeps the designed one.
    const QPoint stored(p.formLeft, p.formTop);
    if (onSomeScreen(QRect(stored, frameGeometry().size())))
        move(stored);

    controls::selectQuietly(c->sComboBox1, p.channel);
    controls::selectQuietly(s->sComboBox2, p.server);
    controls::selectQuietly(s->sComboBox3, p.theme);
    controls::selectQuietly(m_equalizer->sComboBox5, p.preset);
    controls::selectQuietly(s->sComboBox25, p.outputDevice);
    controls::selectQuietly(s->sComboBox24, p.recordingQuality);
    m_recorder->setQuality(s->sComboBox24->currentIndex());

    s->sCheckBox1->setChecked(p.autoplay);
    s->sTrackBar2->setValue(p.transparency);
    m_spectrum->restore(p.spectrumBackground, p.spectrumColumns, p.spectrumStyle);
    s->sDirectoryEdit1->setText(p.recordingFolder);
    m_chat->sEdit2->setText(p.nickname);

    // "128K" is checked before the restore, so only a stored "22K" changes the quality; it
    // only selects its button, the start-up decides about playback. The lists were restored
    // quietly too: the player takes the choice over without tuning.
    m_player->setSelection(c->sComboBox1->currentIndex(), s->sComboBox2->currentIndex(),
                           p.quality22K ? stations::Quality::K22 : stations::Quality::K128);

    s->sCheckBox4->setChecked(p.titleBalloon);
    s->sCheckBox5->setChecked(p.clock);
    s->sCheckBox6->setChecked(p.autostart);
    for (std::size_t b = 0; b < m_equalizer->bands.size(); ++b)
        m_equalizer->bands[b]->setValue(p.bands[b]);
    m_chat->sCheckBox7->setChecked(p.chatJoinLeaveSignal);
    m_chat->sCheckBox8->setChecked(p.chatPublicSignal);
    m_chat->sCheckBox9->setChecked(p.chatPrivateSignal);
    m_chat->sCheckBox10->setChecked(p.chatReconnect);
}

void TForm1::applyTheme() {
    const QComboBox* list = m_settings->sComboBox3;
    themes::apply(list->currentIndex() >= 0 ? list->currentText() : themes::designedTheme());
}

void TForm1::loadFavourites() {
    m_player->takeStationName();
    m_favourites->load();
}

void TForm1::showClockChoice() {
    m_control->sLabelFX1->setVisible(m_settings->sCheckBox5->isChecked());
}

void TForm1::createInitialStream() {
    m_player->startInitialStream(m_settings->sCheckBox1->isChecked());
}
