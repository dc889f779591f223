// The start-up sequence of the main window, in its fixed order. Steps that need the audio
// engine, the update check or another window's part are named here and filled by those parts.

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "app/captions.h"
#include "app/controls.h"
#include "app/directoryedit.h"
#include "app/favouritesfile.h"
#include "app/pages/chatpage.h"
#include "app/pages/controlpage.h"
#include "app/pages/equalizerpage.h"
#include "app/pages/mystationspage.h"
#include "app/pages/settingspage.h"
#include "settings/configkeys.h"
#include "settings/paths.h"
#include "app/themes.h"
#include "app/tform1.h"
#include "playback/tuner.h"
#include "sound/spectrumview.h"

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
    composeInitialAddress();     // 23
}

void TForm1::checkForUpdateAtStartup() {
    // The update check joins here: it asks the web host for the published version (connect
    // time-out 2500 ms) and hides the page "Обновления" when there is nothing new.
}

void TForm1::fillThemes() {
    themes::switchOn();
    m_settings->sComboBox3->addItems(themes::names());
}

void TForm1::resetControls() {
    ControlPage* c = m_control;
    SettingsPage* s = m_settings;
    c->sImage1->setToolTip(QStringLiteral("Выключить звук"));
    c->sImage1->setAccessibleName(QStringLiteral("Выключить звук"));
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
    m_myStations->loadIniFiles(settings::IniFile(settings::filePath(QStringLiteral("Mystation.ini"))));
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
    m_chat->sLabel22->setText(m_hosts.chat);
    m_chat->sLabel23->setText(QString::number(m_hosts.chatPort));
}

void TForm1::restoreSettings() {
    ControlPage* c = m_control;
    SettingsPage* s = m_settings;
    const settings::IniFile& ini = m_config;

    s->sCheckBox3->setChecked(config::read(ini, config::kStartInTray));
    if (s->sCheckBox3->isChecked()) {
        // Handled once the event loop runs: the window is shown and hidden at once.
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() | Qt::WindowMinimized); }, Qt::QueuedConnection);
    }
    c->sTrackBar1->setValue(config::read(ini, config::kVolume));
    s->sTrackBar14->setValue(config::read(ini, config::kCutPause));
    m_equalizer->sTrackBar13->setValue(config::read(ini, config::kBalance));

    // The window's size follows its pages, so only the position is taken over; a position
    // on no screen (a monitor gone) keeps the designed one.
    const QPoint stored(config::read(ini, config::kFormLeft), config::read(ini, config::kFormTop));
    if (onSomeScreen(QRect(stored, frameGeometry().size())))
        move(stored);

    controls::selectQuietly(c->sComboBox1, config::read(ini, config::kChannelIndex));
    controls::selectQuietly(s->sComboBox2, config::read(ini, config::kServerIndex));
    controls::selectQuietly(s->sComboBox3, config::read(ini, config::kThemeIndex));
    controls::selectQuietly(m_equalizer->sComboBox5, config::read(ini, config::kPresetIndex));
    controls::selectQuietly(s->sComboBox25, config::read(ini, config::kOutputDeviceIndex));
    controls::selectQuietly(s->sComboBox24, config::read(ini, config::kRecordingQualityIndex));

    s->sCheckBox1->setChecked(config::read(ini, config::kAutoplay));
    s->sTrackBar2->setValue(config::read(ini, config::kTransparency));

    m_spectrum->restore(ini);

    s->sDirectoryEdit1->setText(config::read(ini, config::kRecordingFolder));
    m_chat->sEdit2->setText(config::read(ini, config::kNickname));

    {
        // Selecting the quality runs no change action: the start-up decides about playback.
        const QSignalBlocker block1(s->sRadioButton1);
        const QSignalBlocker block2(s->sRadioButton2);
        if (!s->sRadioButton1->isChecked() && config::read(ini, config::kQuality128K))
            s->sRadioButton1->setChecked(true);
        if (config::read(ini, config::kQuality22K))
            s->sRadioButton2->setChecked(true);
    }

    s->sCheckBox4->setChecked(config::read(ini, config::kTitleBalloon));
    s->sCheckBox5->setChecked(config::read(ini, config::kClock));
    s->sCheckBox6->setChecked(config::read(ini, config::kAutostart));

    for (std::size_t b = 0; b < m_equalizer->bands.size(); ++b)
        m_equalizer->bands[b]->setValue(config::read(ini, config::kEqualizerBands[b]));

    m_chat->sCheckBox7->setChecked(config::read(ini, config::kChatJoinLeaveSignal));
    m_chat->sCheckBox8->setChecked(config::read(ini, config::kChatPublicSignal));
    m_chat->sCheckBox9->setChecked(config::read(ini, config::kChatPrivateSignal));
    m_chat->sCheckBox10->setChecked(config::read(ini, config::kChatReconnect));
}

void TForm1::applyTheme() {
    const QComboBox* list = m_settings->sComboBox3;
    themes::apply(list->currentIndex() >= 0 ? list->currentText() : themes::designedTheme());
}

void TForm1::loadFavourites() {
    m_control->sComboBox4->clear();
    m_control->sButton1->setText(captions::kPlay);
    m_control->Label14->setText(channelListText());
    m_control->sComboBox4->addItems(
        favourites::load(settings::IniFile(settings::filePath(QStringLiteral("favorites.ini")))));
    m_control->sComboBox4->setCurrentIndex(-1);
}

void TForm1::showClockChoice() {
    m_control->sLabelFX1->setVisible(m_settings->sCheckBox5->isChecked());
}

void TForm1::composeInitialAddress() {
    if (m_settings->sRadioButton1->isChecked()) {
        BuildAddress128K();
        m_control->Label14->setText(channelListText());
    } else {
        BuildAddress22K();
    }
    createInitialStream();
}

void TForm1::createInitialStream() {
    const bool autoplay = m_settings->sCheckBox1->isChecked();
    m_tuner->stopAndFree();
    // Agent, creation, volume, pan and ApplyEqualizer with the restored sliders.
    m_tuner->createStream(m_control->Label1->text(), sliderSound());
    if (autoplay) {
        m_tuner->play(false);
        controls::setImageIndex(m_control->sSpeedButton2, 1);
    }
    RefreshTitle();
    m_tuner->attachSongChange();
    m_spectrum->setClockEnabled(true);
    if (autoplay) {
        m_control->sButton1->setText(captions::kStop);
        controls::setTag(m_control->sButton1, 1);
    }
}
