#pragma once
// The player: the one current stream, the listener's choice of channel, server and quality,
// the sound of the sliders, and the sequences that start, stop, switch and re-create
// playback in their fixed orders. It owns the playing state and announces every change; the
// windows, the tray, the recorder and the desktop integration only show what it says.
//
// Threads: everything runs on the GUI thread. A stream is opened on a worker thread (the
// Opener); the sequence that asked for it goes on when it is ready, and a newer choice, a
// stop or a free supersedes an opening still under way (its stream is freed on arrival).

#include <QObject>
#include <QString>

#include "playback/nowplaying.h"
#include "playback/playstate.h"
#include "playback/streamsound.h"
#include "settings/hosts.h"

namespace playback {

class Opener;
class Tuner;

class Player : public QObject {
    Q_OBJECT
public:
    explicit Player(QObject* parent = nullptr);
    ~Player() override;

    const PlayState& state() const { return m_state; }
    const Selection& selection() const { return m_selection; }
    const SoundSettings& sound() const { return m_sound; }
    audio::Handle stream() const { return m_state.stream; }
    Tuner* tuner() const { return m_tuner; }

    // --- Settings the sequences use -------------------------------------------------------
    void setHosts(const settings::Hosts& hosts) { m_hosts = hosts; }
    // The proxy field's text; it reaches the engine by the proxy copy of the next start.
    void setProxyText(const QString& text) { m_proxyText = text; }
    // The title balloon option: kept with the title it decides about.
    void setBalloonWanted(bool wanted) { m_balloonWanted = wanted; }
    bool balloonWanted() const { return m_balloonWanted; }

    // --- The listener's choice, without tuning --------------------------------------------
    // Selections made by the program (restored settings, a list moved without the listener)
    // change what the next start plays; they tune nothing by themselves.
    void setChannel(int masterIndex);
    void setServer(int serverIndex);
    void setQuality(stations::Quality quality);
    // All three at once, as the start-up restores them.
    void setSelection(int masterIndex, int serverIndex, stations::Quality quality);

    // The current station name becomes the master list's text (the start-up does this once
    // the lists are restored).
    void takeStationName();

    // --- Address composition (BuildAddress128K / BuildAddress22K) --------------------------
    void buildAddress(stations::Quality quality);

    // --- Sequences --------------------------------------------------------------------------
    // The play control: steps 1 to 4 of a start, then a start or a stop.
    void playOrStop();
    // The listener's choice in the master list: a start, then one more play whose success
    // alone sets the playing flag; the glyph shows playing either way.
    void chooseChannel(int masterIndex);
    // The server choice: playback from the new server, also when stopped.
    void chooseServer(int serverIndex);
    // The quality choice: a start that keeps the station name and the favourites' text.
    void chooseQuality(stations::Quality quality);
    // A genre list or a favourite: the channel becomes the chosen one, then the play control
    // is pressed. `takeName` is false for a favourite (the start takes the name anyway).
    void selectAndPlay(const QString& name, int masterIndex, bool takeName = true);
    // A station of "Мои станции": its own address and name, no catalog channel.
    void playStation(const QString& name, const QString& address);
    // The reconnect watchdog's tick: lets pending events run first, then re-creates a stream
    // that refuses to play while the glyph shows playing.
    void watchdogTick();
    // The start-up's stream of the stored channel, played at once with autoplay.
    void startInitialStream(bool autoplay);
    // The sleep timer: the stream freed and the player stopped; the stream re-created from
    // the unchanged address and played.
    void timedStop();
    void timedStart();

    // The recording flag (the recorder sets it) and EndRecording: the stream's encoders
    // stopped, the flag cleared.
    void setRecording(bool recording);
    void endRecording();

    // --- Sound of the current stream ------------------------------------------------------
    // Moving the volume makes a muted stream audible; the mute flag stays.
    void setVolume(int position);
    void toggleMute();
    void setBalance(int position);
    void setBand(int band, int position);

    // --- Engine set-up --------------------------------------------------------------------
    // A new output device (list entry, or -1 for the default): the stream is freed and the
    // engine restarted; the watchdog brings the stream back while the glyph shows playing.
    void chooseDevice(int entry);
    // Buffer menu entry 0 "Default", 1 .. 10 seconds: the stream is freed.
    void chooseBuffer(int entry);
    void switchProxy(bool on);
    // Close step and end of the program: encoders, output, stream, engine.
    void shutDown();

signals:
    void stateChanged(const playback::PlayState& state);
    void selectionChanged(const playback::Selection& selection);
    void soundChanged(const playback::SoundSettings& sound);
    // A refresh of the title right after a stream was created or re-created.
    void titleRead(const playback::TitleRead& title);
    // A new song is being heard on the current stream.
    void songHeard(const playback::TitleRead& title);
    // The watchdog found the stream dead and opens it anew.
    void reconnecting();
    // A start of playback puts the favourites list back to its text "Избранное".
    void favouritesReset();
    // The spectrum's frame clock runs from a start and stands still after a timed stop.
    void spectrumClock(bool running);

private:
    // What the sequence that asked for a stream does once it is open.
    enum class Then { Start, StartKeepFavourites, ChannelChoice, Reconnect, Initial, InitialAutoplay, TimedStart, Station };

    void prepareStart(bool takeStationName);
    void composeAddress();
    void stopAndFree();
    void cancelOpening();
    void open(Then then);
    void opened(quint64 ticket, audio::Handle stream);
    void refreshTitle();
    void showPlaying();
    void showStopped();
    void update(const auto& change);
    void changeSelection(const auto& change);

    Tuner* m_tuner;
    Opener* m_opener;
    settings::Hosts m_hosts;
    QString m_proxyText;
    bool m_balloonWanted = false;

    PlayState m_state;
    Selection m_selection;
    SoundSettings m_sound;
    // The opening whose stream is wanted, and what to do with it; 0 when none is.
    quint64 m_wanted = 0;
    Then m_then = Then::Start;
    // The name a station of "Мои станции" shows once its stream is open.
    QString m_pendingStationName;
};

}  // namespace playback
