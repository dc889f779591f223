/*
 * Wraps the one MpvPlayer: each call forwards to it, and the player's stateChanged comes back as
 * changed after the screen-saver hold has been matched to Playing.
 */
#include "video/playercontroller.h"

#include "video/renderers.h"

namespace video {

const QString PlayerController::kIdleCaption = QStringLiteral("Видео");

PlayerController::PlayerController(QObject* parent) : QObject(parent) {
    m_player.setVideoOutput(kDefaultVideoOutput);
    connect(&m_player, &MpvPlayer::stateChanged, this, [this] {
        m_player.setScreenSaverHeld(playing());
        emit changed();
    });
}

void PlayerController::play(const Channel& channel) {
    // Stopping first ends the old stream even when open then fails, such as when mpv refuses the
    // loadfile command.
    m_player.stop();
    m_channelName = channel.name;
    m_player.open(channel.address);
}

void PlayerController::chooseRenderer(int index, const Channel& current) {
    // An index of -1 (nothing chosen in the box), or one past the table's six entries, is ignored.
    if (index < 0 || index >= int(kRenderers.size())) return;
    m_player.stop();
    m_player.setVideoOutput(kRenderers[std::size_t(index)].videoOutput);
    play(current);
}

void PlayerController::stop() {
    m_player.stop();
}

void PlayerController::setVolume(int percent) {
    m_player.setVolume(percent);
}

void PlayerController::keepScreenSaverAway() {
    m_player.setScreenSaverHeld(playing());
}

void PlayerController::shutdown() {
    m_player.release();
}

void PlayerController::setWindow(quint64 windowId) {
    m_player.setWindow(windowId);
}

QString PlayerController::caption() const {
    // Opening still shows the idle caption; the channel's name appears only once playback runs.
    return m_player.state() == MpvPlayer::State::Playing ? m_channelName : kIdleCaption;
}

}  // namespace video
