#pragma once
// One libmpv player, the video stream of the player window: open an address, stop, volume,
// video and audio outputs, the native window to draw into.
//
// Threads: every call and every event is handled on the GUI thread. libmpv calls its wakeup
// callback from threads of its own (or from inside a call); the callback only queues one
// drain of mpv's event queue to the GUI thread. m_drainQueued (atomic, the one field shared
// with mpv's threads) keeps a busy stream from filling the queue with drains.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

struct mpv_event;
struct mpv_handle;

namespace video {

struct MpvLibrary;

// Owns an mpv_handle: mpv_terminate_destroy through the library it came from.
struct MpvHandleDeleter {
    const MpvLibrary* mpv = nullptr;
    void operator()(mpv_handle* handle) const;
};

class MpvPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Opening, Playing };
    Q_ENUM(State)

    explicit MpvPlayer(QObject* parent = nullptr);
    ~MpvPlayer() override;

    // The native window mpv draws into; 0 lets mpv open a window of its own when a stream has
    // a picture. Takes effect when libmpv's player is created.
    void setWindow(quint64 windowId);
    // mpv's "vo" and "ao" lists; empty text is mpv's own choice. They apply from the next
    // opening on.
    void setVideoOutput(const QByteArray& outputs);
    void setAudioOutput(const QByteArray& outputs);
    // 0 to 100, kept for the streams to come as well.
    void setVolume(int percent);
    // Whether mpv holds the screen saver off while it shows a picture.
    void setScreenSaverHeld(bool held);

    // Opens `address` in place of what plays: Opening, then Playing once playback runs, or Idle
    // when mpv cannot open it. A stream that reaches its end starts again from its beginning.
    // Returns false, and stays Idle, when the address is refused (see playableAddress()) or
    // libmpv cannot be loaded. Loads libmpv and creates its player on first use.
    bool open(const QString& address);
    // Stops playback; libmpv's player stays for the next opening.
    void stop();
    // Frees libmpv's player with its threads and outputs.
    void release();

    State state() const { return m_state; }
    bool created() const { return bool(m_handle); }

signals:
    void stateChanged(video::MpvPlayer::State state);

private:
    bool create();
    // Hands `file` to mpv in place of what plays; false when mpv refuses the command.
    bool load(const QByteArray& file);
    static void wakeup(void* context);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void setProperty(const char* name, const QByteArray& value);
    void applyVolume();
    void setState(State state);

    const MpvLibrary* m_mpv = nullptr;
    std::unique_ptr<mpv_handle, MpvHandleDeleter> m_handle;
    std::atomic<bool> m_drainQueued{false};

    quint64 m_windowId = 0;
    QByteArray m_videoOutput;
    QByteArray m_audioOutput;
    int m_volume = 50;
    bool m_screenSaverHeld = true;

    State m_state = State::Idle;
    // mpv's playlist entry of our opening (0: none), and of the file mpv started last; events
    // of a replaced file arrive after the next opening and must not touch its state.
    qint64 m_expectedEntry = 0;
    qint64 m_startedEntry = 0;
    QByteArray m_file;             // of the last opening
    QElapsedTimer m_playingSince;  // since playback of m_file last (re)started
};

}  // namespace video
