#pragma once
// The player as the desktop's media controls see it (MPRIS 2 on the session bus): media
// keys, the sound menu and playerctl read the playing state, the song heard and the volume,
// and play, stop, switch channels and set the volume through the player's own sequences,
// the same ones the window's controls run.
//
// A radio stream cannot pause: Pause stops, as the play control does, and PlaybackStatus is
// "Playing" or "Stopped", never "Paused". Next and Previous choose the neighbouring channel
// of the master list. The song's Metadata changes when a title is read from a new stream or
// a new song is heard, never when its metadata merely arrives in the buffers.
//
// Everything runs on the GUI thread (Qt D-Bus delivers the calls there).

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include "desktop/trackmetadata.h"
#include "playback/nowplaying.h"

namespace playback {
class Player;
}

namespace desktop {

class Mpris : public QObject {
    Q_OBJECT
public:
    explicit Mpris(playback::Player* player, QObject* parent = nullptr);

    // Exports the two interfaces at /org/mpris/MediaPlayer2 on `bus`; the name is the single
    // instance guard's (it owns kServiceName). False when the bus refused the object.
    bool registerOn(QDBusConnection bus);

    // --- What the interfaces read -----------------------------------------------------------
    QString playbackStatus() const;
    QVariantMap metadata() const;
    double volume() const;
    bool canGoNext() const;
    bool canGoPrevious() const;

    // --- What they ask ---------------------------------------------------------------------
    void play();
    void stop();
    void playPause();
    void next();
    void previous();
    // 0.0 … 1.0 onto the volume slider's 0 … 100; values outside are clamped.
    void setVolume(double volume);

signals:
    // Raise and Quit: the window to the front; the program ends the way "Выход" ends it.
    void raiseRequested();
    void quitRequested();

private:
    void takeTitle(const playback::TitleRead& read);
    // Sends PropertiesChanged for the player interface's properties that differ from what
    // was last announced.
    void publish();
    QVariantMap playerProperties() const;

    playback::Player* m_player;
    Track m_track;
    QString m_titleLine;
    bool m_hasTrack = false;
    quint64 m_trackNumber = 0;
    QVariantMap m_published;
    QDBusConnection m_bus{QString()};
};

}  // namespace desktop
