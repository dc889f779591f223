#pragma once
// The video player's state and sequences, apart from its windows: play a channel, stop,
// volume, the renderer choice, closing and the end of the program. The player is idle
// (caption "Видео") or playing (caption = the channel's name); opening a channel passes
// through an opening state that the window shows as idle.

#include <QObject>
#include <QString>

#include "video/channellist.h"
#include "video/mpvplayer.h"

namespace video {

class PlayerController : public QObject {
    Q_OBJECT
public:
    static const QString kIdleCaption;  // "Видео"

    explicit PlayerController(QObject* parent = nullptr);

    // "Играть" and a double-click on a row: the stream in place is freed and `channel` opened.
    void play(const Channel& channel);
    // A renderer from the table of renderers.h: the stream is freed, the renderer set, and
    // `current` opened anew with it, whether or not a channel played.
    void chooseRenderer(int index, const Channel& current);
    // "Стоп", and closing the player window.
    void stop();
    // 0 to 100; applies to what plays and to what plays later.
    void setVolume(int percent);
    // mpv keeps the screen saver away while a channel shows a picture.
    void keepScreenSaverAway();
    // The end of the program: frees libmpv's player.
    void shutdown();

    // The native window of the picture (0: none); see MpvPlayer::setWindow().
    void setWindow(quint64 windowId);

    bool playing() const { return m_player.state() == MpvPlayer::State::Playing; }
    QString caption() const;
    MpvPlayer& player() { return m_player; }

signals:
    // The caption or the playing state changed.
    void changed();

private:
    MpvPlayer m_player;
    QString m_channelName;  // of the last opening
};

}  // namespace video
