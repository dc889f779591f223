#include "video/mpvplayer.h"

#include <mpv/client.h>

#include <QMetaObject>
#include <clocale>

#include "video/log.h"
#include "video/mediaaddress.h"
#include "video/mpvlibrary.h"

namespace video {
namespace {

// Options fixed for every player, with their reasons.
struct Option {
    const char* name;
    const char* value;
};
constexpr Option kOptions[] = {
    // Nothing of a listener's own mpv set-up (config files, scripts) changes this player.
    {"config", "no"},
    {"load-scripts", "no"},
    // Never hand an address from the list to youtube-dl or yt-dlp, and never let a playlist
    // from the network open local files.
    {"ytdl", "no"},
    {"load-unsafe-playlists", "no"},
    // Keys and clicks on the picture belong to the window (a double-click switches full
    // screen); no key may stop or quit the player behind the window's back.
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"input-cursor", "no"},
    {"osc", "no"},
    // The player stays after a stream ends. (mpv's own loop-file is not used: on a stream it
    // cannot seek, such as a file from a server without ranges, it retries the seek to the
    // start without end; see the end of a file in handleEvent().)
    {"idle", "yes"},
    // A host that does not answer leaves the player idle after this many seconds.
    {"network-timeout", "15"},
    // Memory: a live channel never runs far ahead of real time, but a long file would be
    // read ahead up to mpv's default of 150 MiB; the player never seeks back.
    {"demuxer-max-bytes", "32MiB"},
    {"demuxer-max-back-bytes", "0"},
};

constexpr qint64 kFollowNextEntry = -1;  // a redirect: the next file mpv starts is ours

// A channel that reaches its end starts again from its beginning, when it played at least
// this long: a stream that ends as soon as it starts goes idle instead of being opened again
// and again.
constexpr qint64 kMinimumPlayBeforeLoopMs = 2000;

}  // namespace

void MpvHandleDeleter::operator()(mpv_handle* handle) const {
    // Blocks until mpv's threads have ended; no wakeup comes after it.
    mpv->terminateDestroy(handle);
}

MpvPlayer::MpvPlayer(QObject* parent) : QObject(parent) {}

MpvPlayer::~MpvPlayer() {
    // No state change is announced from here: whoever listens may be half destroyed.
    m_handle.reset();
}

void MpvPlayer::setWindow(quint64 windowId) {
    m_windowId = windowId;
}

void MpvPlayer::setVideoOutput(const QByteArray& outputs) {
    m_videoOutput = outputs;
    setProperty("vo", outputs);
}

void MpvPlayer::setAudioOutput(const QByteArray& outputs) {
    m_audioOutput = outputs;
    setProperty("ao", outputs);
}

void MpvPlayer::setVolume(int percent) {
    m_volume = qBound(0, percent, 100);
    applyVolume();
}

void MpvPlayer::setScreenSaverHeld(bool held) {
    m_screenSaverHeld = held;
    setProperty("stop-screensaver", held ? "yes" : "no");
}

bool MpvPlayer::open(const QString& address) {
    const QString playable = playableAddress(address);
    if (playable.isEmpty()) {
        qCInfo(lcVideo) << "refused to open" << address;
        stop();
        return false;
    }
    if (!create() || !load(playable.toUtf8())) {
        setState(State::Idle);
        return false;
    }
    setState(State::Opening);
    return true;
}

bool MpvPlayer::load(const QByteArray& file) {
    m_file = file;
    // One argument of the command: whatever the address holds, mpv reads it as a file name,
    // never as an option or a further command.
    const char* args[] = {"loadfile", file.constData(), "replace", nullptr};
    mpv_node result{};
    const int error = m_mpv->commandRet(m_handle.get(), args, &result);
    if (error < 0) {
        qCWarning(lcVideo) << "loadfile failed:" << m_mpv->errorString(error);
        m_expectedEntry = 0;
        return false;
    }
    m_expectedEntry = kFollowNextEntry;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        const mpv_node_list* map = result.u.list;
        for (int i = 0; i < map->num; ++i) {
            if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 &&
                map->values[i].format == MPV_FORMAT_INT64)
                m_expectedEntry = map->values[i].u.int64;
        }
    }
    m_mpv->freeNodeContents(&result);
    return true;
}

void MpvPlayer::stop() {
    m_expectedEntry = 0;
    if (m_handle) {
        const char* args[] = {"stop", nullptr};
        mpv_node result{};
        if (m_mpv->commandRet(m_handle.get(), args, &result) >= 0) m_mpv->freeNodeContents(&result);
    }
    setState(State::Idle);
}

void MpvPlayer::release() {
    m_handle.reset();
    m_expectedEntry = 0;
    m_startedEntry = 0;
    setState(State::Idle);
}

bool MpvPlayer::create() {
    if (m_handle) return true;
    QString error;
    m_mpv = mpvLibrary(&error);
    if (!m_mpv) return false;
    // libmpv reads and writes numbers with the C library, which must use "." as the decimal
    // point; QApplication has set LC_NUMERIC from the listener's locale.
    std::setlocale(LC_NUMERIC, "C");

    std::unique_ptr<mpv_handle, MpvHandleDeleter> handle(m_mpv->create(), MpvHandleDeleter{m_mpv});
    if (!handle) {
        qCWarning(lcVideo) << "mpv_create failed";
        return false;
    }
    for (const Option& option : kOptions) {
        const int result = m_mpv->setOptionString(handle.get(), option.name, option.value);
        if (result < 0)
            qCWarning(lcVideo) << "mpv option" << option.name << m_mpv->errorString(result);
    }
    if (m_windowId != 0)
        m_mpv->setOptionString(handle.get(), "wid", QByteArray::number(m_windowId).constData());
    m_mpv->setOptionString(handle.get(), "vo", m_videoOutput.constData());
    m_mpv->setOptionString(handle.get(), "ao", m_audioOutput.constData());
    m_mpv->setOptionString(handle.get(), "stop-screensaver", m_screenSaverHeld ? "yes" : "no");
    const int initialized = m_mpv->initialize(handle.get());
    if (initialized < 0) {
        qCWarning(lcVideo) << "mpv_initialize failed:" << m_mpv->errorString(initialized);
        return false;
    }
    m_mpv->requestLogMessages(handle.get(), "warn");
    m_mpv->setWakeupCallback(handle.get(), &MpvPlayer::wakeup, this);
    m_handle = std::move(handle);
    applyVolume();
    return true;
}

void MpvPlayer::wakeup(void* context) {
    auto* self = static_cast<MpvPlayer*>(context);
    if (self->m_drainQueued.exchange(true)) return;
    QMetaObject::invokeMethod(
        self,
        [self] {
            // Cleared before the drain, so an event that arrives during it queues another.
            self->m_drainQueued = false;
            self->drainEvents();
        },
        Qt::QueuedConnection);
}

void MpvPlayer::drainEvents() {
    while (m_handle) {
        const mpv_event* event = m_mpv->waitEvent(m_handle.get(), 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handleEvent(*event);
    }
}

void MpvPlayer::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_START_FILE: {
            const auto* start = static_cast<const mpv_event_start_file*>(event.data);
            m_startedEntry = start->playlist_entry_id;
            if (m_expectedEntry == kFollowNextEntry) m_expectedEntry = m_startedEntry;
            break;
        }
        case MPV_EVENT_PLAYBACK_RESTART:
            if (m_expectedEntry == 0 || m_startedEntry != m_expectedEntry) break;
            if (m_state == State::Opening) setState(State::Playing);
            m_playingSince.start();
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (end->playlist_entry_id != m_expectedEntry) break;
            if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
                // A playlist: mpv goes on with its first entry.
                m_expectedEntry = kFollowNextEntry;
                break;
            }
            if (end->reason == MPV_END_FILE_REASON_EOF && m_state == State::Playing &&
                m_playingSince.isValid() && m_playingSince.elapsed() >= kMinimumPlayBeforeLoopMs) {
                // From the beginning again, still playing; opened anew, since a stream from a
                // server may not seek.
                m_playingSince.invalidate();
                if (load(m_file)) break;
            }
            if (end->reason == MPV_END_FILE_REASON_ERROR)
                qCInfo(lcVideo) << "cannot play:" << m_mpv->errorString(end->error);
            m_expectedEntry = 0;
            setState(State::Idle);
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<const mpv_event_log_message*>(event.data);
            qCWarning(lcVideo).noquote()
                << "mpv" << message->prefix << QString::fromUtf8(message->text).trimmed();
            break;
        }
        case MPV_EVENT_SHUTDOWN:
            // Only mpv's own quit ends its core; the player is made anew on the next opening.
            release();
            break;
        default:
            break;
    }
}

void MpvPlayer::setProperty(const char* name, const QByteArray& value) {
    if (!m_handle) return;
    const int result = m_mpv->setPropertyString(m_handle.get(), name, value.constData());
    if (result < 0) qCWarning(lcVideo) << "mpv property" << name << m_mpv->errorString(result);
}

void MpvPlayer::applyVolume() {
    if (!m_handle) return;
    double volume = m_volume;
    m_mpv->setProperty(m_handle.get(), "volume", MPV_FORMAT_DOUBLE, &volume);
}

void MpvPlayer::setState(State state) {
    if (state == m_state) return;
    m_state = state;
    emit stateChanged(state);
}

}  // namespace video
