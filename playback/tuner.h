#pragma once
// The engine side of the tuner: the one current stream of the player and every engine call
// that starting, stopping, switching and re-creating playback makes, in the order the
// player makes them. The main window keeps the playing, mute and recording state in its
// controls and calls these steps from its handlers; nothing here touches a widget.
//
// Threads: everything runs on the GUI thread except openUrl(), which waits on the network
// and is meant for a worker thread (the player runs it there), and the engine's song-change
// callback, which reads the title heard on the engine's thread and queues songChanged() onto
// the GUI thread. No lock is taken here: the engine's calls are thread-safe.

#include <QObject>
#include <QStringList>
#include <array>

#include "audio/engine.h"
#include "playback/nowplaying.h"
#include "playback/proxybuffer.h"
#include "playback/streamsound.h"

namespace playback {

// The browser identification every stream request carries; the service's servers have
// always seen this text from the player.
inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/58.0.3029.110 Safari/537.36";

// Entries of the buffer menu: 0 "Default", 1 .. 10 seconds of playback buffer.
inline constexpr int kBufferMenuEntries = 11;

class Tuner : public QObject {
    Q_OBJECT

public:
    explicit Tuner(QObject* parent = nullptr);
    // Frees the current stream and takes the proxy buffer back from the engine.
    ~Tuner() override;

    // The current stream; 0 before the first creation, after a failed one and after a free.
    audio::Handle stream() const { return m_stream; }

    // --- Engine start-up and output device ---------------------------------------------
    // Names of the output devices 1, 2, 3 … in the engine's order (device 0, the no-sound
    // output, is never listed). List entry k stands for device k + 1.
    static QStringList outputDevices();
    // Network pre-buffering off: a stream plays as soon as its format is known.
    static void setNetworkPreBuffer();
    // The plug-in step; AAC decoding is built into the engine, so it cannot fail.
    static void loadAacPlugin();
    // A PLS or M3U answer opens its first stream.
    static void setPlaylistProcessing();
    // Opens the output on `device` (list entry + 1, or audio::kDefaultDevice when none is
    // chosen). False when the device does not exist or the audio server refuses it.
    static bool initOutput(int device);
    // Frees every stream and the output (destroy step, failed start-up).
    static void releaseEngine();
    // A new output device (or the default one after a refresh): the stream's encoders stop,
    // the output stops, the stream is freed, and the engine starts again on `device`. The
    // stream is not re-created; the watchdog does that while the window shows playing.
    bool chooseDevice(int device);
    // Close step: encoders, output, stream, engine.
    void shutDown();

    // --- Proxy ---------------------------------------------------------------------------
    // Proxy copy: the field's text goes into the buffer the engine reads at each creation.
    // Two buffers take turns: the text is written into the one the engine does not hold and
    // then handed over, so a creation still opening on a worker thread never reads a buffer
    // being written.
    void copyProxy(const QString& text);
    // Proxy switch: the engine gets the buffer's address, or no proxy.
    void switchProxy(bool on);
    const char* proxyText() const { return m_proxy[m_proxyCurrent].data(); }

    // --- Buffer menu -----------------------------------------------------------------------
    // Stops and frees the stream, then entry 0 sets pre-buffering back to 0 and entries
    // 1 .. 10 set that many seconds of playback buffer. Entries outside 0 .. 10 only free.
    void chooseBuffer(int entry);

    // --- Steps of the playback sequences ---------------------------------------------------
    // Stops every encoder on the stream (the window resets the record control itself).
    void endRecording();
    // Stops and frees the current stream, with its effects, sync and encoders.
    void stopAndFree();
    // User agent and creation from `address`: the step that waits on the network (about 5 s
    // at most for a dead host). Safe on any thread; the stream is nobody's until adopted.
    static audio::Handle openUrl(const QString& address);
    // The opened stream becomes the current one and gets volume, pan and the equalizer.
    void adopt(audio::Handle stream, const SoundSettings& sound);
    // openUrl and adopt in one, on this thread. Returns the new stream, 0 when it could not
    // be opened (every later call on it then fails quietly).
    audio::Handle createStream(const QString& address, const SoundSettings& sound);
    bool play(bool restart);
    bool stop();
    // The refresh's reading of the current stream's title.
    TitleRead refreshTitle() const;
    // The song-change notification on the current stream: songChanged() on the GUI thread,
    // with the title that was heard.
    void attachSongChange();

    // Start of playback after its preparations: stop and free, create, play, read the
    // title, attach the song-change notification. Returns the title read.
    TitleRead startStream(const QString& address, const SoundSettings& sound);

    // The watchdog's check: stop, then play with restart. A healthy stream goes on without
    // a gap; a stream whose connection has ended, or none, refuses.
    bool isAlive();
    // The watchdog's re-creation: free, create, play with restart, read the title, attach
    // the song-change notification. Returns the title read.
    TitleRead reconnect(const QString& address, const SoundSettings& sound);

    // --- Sound of the current stream -------------------------------------------------------
    // Volume, or silence while muted.
    void setVolume(int position, bool muted);
    void setVolume(int position) { setVolume(position, false); }
    // Mute: the volume attribute at 0, the stream plays on.
    void silence();
    void setBalance(int position);
    // A band slider moved: that band's effect takes the new gain, keeping centre and width.
    void setBand(int band, int position);

signals:
    // A new metadata block reached the output (a new song is heard) on `stream`; `title` is
    // what that block says. A stream freed meanwhile may still report: compare with stream().
    void songChanged(audio::Handle stream, const playback::TitleRead& title);

private:
    void applyEqualizer(const SoundSettings& sound);
    // The steps that starting and reconnecting share; they differ only in the play's restart.
    TitleRead openStream(const QString& address, const SoundSettings& sound, bool restart);

    audio::Handle m_stream = 0;
    std::array<audio::Handle, kBandCount> m_bands{};
    std::array<ProxyBuffer, 2> m_proxy;
    int m_proxyCurrent = 0;
    bool m_proxyOn = false;
};

}  // namespace playback
