// The player's state as the main window shows it: the play and record controls with their
// captions, pictures and Tag flags, the mute picture's hint, the hidden labels that carry the
// address and the station name, the sliders, the lists, and the now-playing title in the
// label, the tray tooltip and the balloon. Nothing here is read back by anyone.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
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
#include "playback/player.h"

using controls::setImageIndex;
using controls::setTag;

namespace {

const QString kSoundOnHint = QStringLiteral("Выключить звук");
const QString kSoundOffHint = QStringLiteral("Включить звук");

// Pictures of the shared list: play and stop glyphs, the record glyph idle and recording.
constexpr int kPlayImage = 0;
constexpr int kStopImage = 1;
constexpr int kRecordingImage = 2;
constexpr int kRecordIdleImage = 3;

// Titles come from the stream: the tray shows them literally. Tray tooltips and balloons go
// through the desktop's notification service, which reads markup.
QString trayText(const QString& text) {
    return text.toHtmlEscaped();
}

// Sets a slider the player moved, without running its change action again.
void showPosition(QSlider* slider, int position) {
    if (slider->value() == position)
        return;
    const QSignalBlocker block(slider);
    slider->setValue(position);
}

}  // namespace

void TForm1::showState(const playback::PlayState& state) {
    ControlPage* c = m_control;
    c->sButton1->setText(state.playing ? captions::kStop : captions::kPlay);
    setTag(c->sButton1, state.playing ? 1 : 0);
    setImageIndex(c->sSpeedButton2, state.glyphPlaying ? kStopImage : kPlayImage);

    c->sButton3->setText(state.recording ? captions::kStopRecording : captions::kRecord);
    setTag(c->sButton3, state.recording ? 1 : 0);
    setImageIndex(c->sSpeedButton3, state.recording ? kRecordingImage : kRecordIdleImage);

    setTag(c->sSpeedButton7, state.muted ? 1 : 0);
    const QString& hint = state.muted ? kSoundOffHint : kSoundOnHint;
    c->sImage1->setToolTip(hint);
    c->sImage1->setAccessibleName(hint);

    c->Label1->setText(state.address);
    c->Label7->setText(state.prefix);
    c->Label14->setText(state.stationName);
}

void TForm1::showSelection(const playback::Selection& selection) {
    QComboBox* channels = m_control->sComboBox1;
    // With no channel chosen the list shows its text: the default name or a station's own.
    channels->setPlaceholderText(selection.channel < 0 ? selection.channelText
                                                       : QString::fromUtf8(stations::kDefaultChannelText));
    controls::selectQuietly(channels, selection.channel);
    controls::selectQuietly(m_settings->sComboBox2, selection.server);
    QRadioButton* quality = selection.quality == stations::Quality::K128 ? m_settings->sRadioButton1
                                                                          : m_settings->sRadioButton2;
    if (!quality->isChecked()) {
        const QSignalBlocker block(quality);
        quality->setChecked(true);
    }
}

void TForm1::showSound(const playback::SoundSettings& sound) {
    showPosition(m_control->sTrackBar1, sound.volume);
    m_control->Label12->setText(QString::number(sound.volume));
    showPosition(m_equalizer->sTrackBar13, sound.balance);
    for (std::size_t b = 0; b < sound.bands.size(); ++b)
        showPosition(m_equalizer->bands[b], sound.bands[b]);
}

void TForm1::showTitleText(const QString& text) {
    QLabel* label = m_control->Label2;
    label->setText(text);
    label->adjustSize();
}

void TForm1::RefreshTitle(const playback::TitleRead& title) {
    const playback::TitleDisplay display = playback::titleDisplay(title, m_player->balloonWanted());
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

void TForm1::connectPlayer() {
    connect(m_player, &playback::Player::stateChanged, this, &TForm1::showState);
    connect(m_player, &playback::Player::selectionChanged, this, &TForm1::showSelection);
    connect(m_player, &playback::Player::soundChanged, this, &TForm1::showSound);
    connect(m_player, &playback::Player::titleRead, this, &TForm1::RefreshTitle);
    connect(m_player, &playback::Player::songHeard, this, &TForm1::SongChangeProc);
    connect(m_player, &playback::Player::reconnecting, this,
            [this] { showTitleText(QString::fromUtf8(playback::kReconnectingText)); });
}
