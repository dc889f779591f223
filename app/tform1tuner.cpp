// The tuner's handlers on the main window: the start-playback, stop-playback and
// select-and-play sequences in their fixed orders, the master list, server and quality
// changes, the reconnect watchdog, volume and mute, the equalizer on the current stream,
// the record control's idle state, and the now-playing title with its scrolling and copying.
//
// Everything here runs on the GUI thread, stream creation included. The engine's
// song-change callback reaches this window only as the tuner's queued songChanged().

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

#include "app/captions.h"
#include "app/controls.h"
#include "app/pages/controlpage.h"
#include "app/pages/equalizerpage.h"
#include "app/pages/settingspage.h"
#include "app/tform1.h"
#include "playback/tuner.h"
#include "sound/spectrumview.h"

using controls::setImageIndex;
using controls::setTag;

namespace {

const QString kSoundOnHint = QStringLiteral("Выключить звук");
const QString kSoundOffHint = QStringLiteral("Включить звук");

// Pictures of the shared list: play and stop glyphs, the idle record glyph.
constexpr int kPlayImage = 0;
constexpr int kStopImage = 1;
constexpr int kRecordIdleImage = 3;

// Titles come from the stream: the tray shows them literally. Tray tooltips and balloons go
// through the desktop's notification service, which reads markup.
QString trayText(const QString& text) {
    return text.toHtmlEscaped();
}

}  // namespace

// --- Steps shared by the sequences ----------------------------------------------------------

void TForm1::EndRecording() {
    m_tuner->endRecording();
    setImageIndex(m_control->sSpeedButton3, kRecordIdleImage);
    m_control->sButton3->setText(captions::kRecord);
    setTag(m_control->sButton3, 0);
}

void TForm1::resetMute() {
    setTag(m_control->sSpeedButton7, 0);
    m_control->sImage1->setToolTip(kSoundOnHint);
    m_control->sImage1->setAccessibleName(kSoundOnHint);
}

void TForm1::composeAddress() {
    if (m_settings->sRadioButton1->isChecked())
        BuildAddress128K();
    else if (m_settings->sRadioButton2->isChecked())
        BuildAddress22K();
}

playback::SoundSettings TForm1::sliderSound() const {
    playback::SoundSettings sound;
    sound.volume = m_control->sTrackBar1->value();
    sound.balance = m_equalizer->sTrackBar13->value();
    for (std::size_t b = 0; b < sound.bands.size(); ++b)
        sound.bands[b] = m_equalizer->bands[b]->value();
    return sound;
}

void TForm1::prepareStart(bool takeStationName) {
    EndRecording();
    if (takeStationName)
        m_control->Label14->setText(channelListText());
    resetMute();
    m_tuner->copyProxy(m_settings->ed_ProxyServer->text());
}

void TForm1::startStream(bool resetFavourites) {
    composeAddress();
    m_tuner->stopAndFree();
    // Agent, creation, volume, pan and ApplyEqualizer with the sliders' values.
    m_tuner->createStream(m_control->Label1->text(), sliderSound());
    m_tuner->play(false);
    RefreshTitle();
    m_tuner->attachSongChange();
    if (resetFavourites)
        m_control->sComboBox4->setCurrentIndex(-1);
    m_spectrum->setClockEnabled(true);
}

void TForm1::showPlaying() {
    m_control->sButton1->setText(captions::kStop);
    setTag(m_control->sButton1, 1);
    setImageIndex(m_control->sSpeedButton2, kStopImage);
}

void TForm1::showStopped() {
    m_control->sButton1->setText(captions::kPlay);
    setTag(m_control->sButton1, 0);
    setImageIndex(m_control->sSpeedButton2, kPlayImage);
    setImageIndex(m_control->sSpeedButton3, kRecordIdleImage);
}

// --- Handlers -------------------------------------------------------------------------------

void TForm1::sButton1Click() {
    prepareStart(true);
    if (controls::tag(m_control->sButton1) == 0) {
        startStream(true);
        showPlaying();
    } else {
        // The stream is only stopped; the next start frees it.
        m_tuner->stop();
        showStopped();
    }
}

void TForm1::sComboBox1Change() {
    prepareStart(true);
    startStream(true);
    // A channel that cannot be opened keeps caption and flag; the glyph says playing, so
    // the watchdog takes over.
    if (m_tuner->play(false)) {
        m_control->sButton1->setText(captions::kStop);
        setTag(m_control->sButton1, 1);
    }
    setImageIndex(m_control->sSpeedButton2, kStopImage);
}

void TForm1::sComboBox2Change() {
    m_control->sButton1->setText(captions::kPlay);
    m_tuner->stop();
    setTag(m_control->sButton1, 0);
    m_control->sButton1->click();
}

void TForm1::sRadioButton1Click() {
    // The station name and the favourites' text stay: only the quality changed.
    prepareStart(false);
    startStream(false);
    showPlaying();
}

void TForm1::sRadioButton2Click() {
    sRadioButton1Click();
}

void TForm1::startSelectedChannel() {
    m_tuner->stopAndFree();
    m_control->sButton1->setText(captions::kPlay);
    setTag(m_control->sButton1, 0);
    m_control->sButton1->click();
}

void TForm1::Timer4Timer() {
    // Other handlers may run here first; the glyph is looked at after them.
    QCoreApplication::processEvents();
    if (controls::imageIndex(m_control->sSpeedButton2) != kStopImage)
        return;
    if (m_tuner->isAlive())
        return;
    showTitleText(QString::fromUtf8(playback::kReconnectingText));
    EndRecording();
    composeAddress();
    // Free, create, play with restart, read the title, attach the song-change notification.
    // Playing state, mute, station name and proxy text stay as they are.
    applyTitle(m_tuner->reconnect(m_control->Label1->text(), sliderSound()));
}

void TForm1::sTrackBar1Change() {
    // The mute flag is not consulted: moving the slider makes a muted stream audible again.
    m_tuner->setVolume(m_control->sTrackBar1->value());
    m_control->Label12->setText(QString::number(m_control->sTrackBar1->value()));
}

void TForm1::sSpeedButton7Click() {
    if (controls::tag(m_control->sSpeedButton7) == 0) {
        m_tuner->silence();
        m_control->sImage1->setToolTip(kSoundOffHint);
        m_control->sImage1->setAccessibleName(kSoundOffHint);
        setTag(m_control->sSpeedButton7, 1);
    } else {
        m_tuner->setVolume(m_control->sTrackBar1->value());
        resetMute();
    }
}

void TForm1::bandChange(int band) {
    if (band >= 0 && band < int(m_equalizer->bands.size()))
        m_tuner->setBand(band, m_equalizer->bands[std::size_t(band)]->value());
}

void TForm1::sTrackBar13Change() {
    m_tuner->setBalance(m_equalizer->sTrackBar13->value());
}

// --- Now-playing title ----------------------------------------------------------------------

void TForm1::showTitleText(const QString& text) {
    QLabel* label = m_control->Label2;
    label->setText(text);
    label->adjustSize();
}

void TForm1::applyTitle(const playback::TitleRead& read) {
    const playback::TitleDisplay display = playback::titleDisplay(read, m_settings->sCheckBox4->isChecked());
    if (display.label)
        showTitleText(*display.label);
    if (display.tooltip)
        TrayIcon1->setToolTip(trayText(*display.tooltip));
    if (display.balloon) {
        // No heading of its own: the title is the whole message.
        const QString message = trayText(m_control->Label2->text());
        TrayIcon1->showMessage(QString(), message, QSystemTrayIcon::NoIcon);
        emit titleBalloonShown(message);
    }
}

void TForm1::RefreshTitle() {
    applyTitle(m_tuner->refreshTitle());
}

void TForm1::SongChangeProc() {
    RefreshTitle();
    // The recorder's cut at the new song joins here.
}

void TForm1::Label2Click() {
    QApplication::clipboard()->setText(m_control->Label2->text());
}

void TForm1::Timer5Timer() {
    QLabel* label = m_control->Label2;
    // The label's width follows its text, whoever wrote it.
    label->resize(label->sizeHint());
    label->move(playback::scrollLeft(label->x(), label->width(), width()), label->y());
}
