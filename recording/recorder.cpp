#include "recording/recorder.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "playback/tuner.h"
#include "recording/files.h"
#include "recording/names.h"

namespace recording {
namespace {

Q_LOGGING_CATEGORY(lcRecording, "radio.recording")

// The encoder ends with its stream; its command line is UTF-8 text.
constexpr std::uint32_t kEncodeFlags = audio::kEncodeAutoFree | audio::kEncodeUnicode;
// How soon a recording that writes nothing any more (a full disk) is noticed.
constexpr int kEncoderWatchMs = 1000;
// Less free space than this in the folder is a full disk.
constexpr quint64 kFullDiskBytes = 1024 * 1024;

// Why the encoder of a file in `folder` could not go on, as an errno; 0 when the folder
// shows no cause (the program was ended by a signal, or failed otherwise).
int writeFailure(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct statvfs disk {};
    if (::statvfs(path.constData(), &disk) == 0 &&
        quint64(disk.f_bavail) * disk.f_frsize < kFullDiskBytes)
        return ENOSPC;
    if (::access(path.constData(), W_OK) != 0) return errno;
    return 0;
}

}  // namespace

Recorder::Recorder(playback::Player* player, QString encoderProgram, QObject* parent)
    : QObject(parent),
      m_player(player),
      m_program(std::move(encoderProgram)),
      m_encoderWatch(new QTimer(this)),
      m_cutPauseTimer(new QTimer(this)) {
    m_encoderWatch->setInterval(kEncoderWatchMs);
    connect(m_encoderWatch, &QTimer::timeout, this, &Recorder::watchEncoder);
    m_cutPauseTimer->setSingleShot(true);
    // A coarse timer may be a twentieth of the pause late.
    m_cutPauseTimer->setTimerType(Qt::PreciseTimer);
    connect(m_cutPauseTimer, &QTimer::timeout, this, &Recorder::cutPauseOver);
    connect(m_player, &playback::Player::stateChanged, this, &Recorder::followState);
    connect(m_player, &playback::Player::titleRead, this, &Recorder::showTitle);
    connect(m_player, &playback::Player::songHeard, this, &Recorder::showTitle);
    connect(m_player, &playback::Player::reconnecting, this,
            [this] { m_shownTitle = QString::fromUtf8(playback::kReconnectingText); });
}

void Recorder::setCutPause(int seconds) {
    m_cutPause = std::clamp(seconds, 0, kMaxCutPause);
}

void Recorder::showTitle(const playback::TitleRead& title) {
    if (const auto label = playback::titleDisplay(title, false).label) m_shownTitle = *label;
}

QString Recorder::channelName() const {
    return m_player->selection().channelText;
}

QString Recorder::channelFolder() const {
    // The folder text is the listener's; the channel's name becomes one plain folder in it,
    // whatever a station's name holds.
    return QDir::cleanPath(QDir(m_folder).absolutePath() + u'/' + safeName(channelName()));
}

// --- The record control ---------------------------------------------------------------------

void Recorder::sButton3Click() {
    // A recording always ends at the control's click, whatever the folder field says now.
    if (isRecording()) {
        m_player->endRecording();
        return;
    }
    start();
}

void Recorder::start() {
    if (m_folder.isEmpty()) return report({Problem::NoFolder, {}});
    const playback::PlayState& state = m_player->state();
    if (state.stream == 0) {
        if (!state.opening) return report({Problem::NoStream, {}});
        // The stream is on its way: the recording begins when it arrives.
        const QString folder = channelFolder();
        if (const int error = makeFolders(folder))
            return report({Problem::FolderUnwritable, folder, error});
        m_waitingForStream = true;
        m_player->setRecording(true);
        return;
    }
    // The title heard now names the file when the stream carries titles; otherwise the one
    // the window shows.
    const playback::TitleRead fresh = m_player->tuner()->refreshTitle();
    const bool fromStream = fresh.kind == playback::TitleRead::Kind::Title;
    const QString title = fromStream ? fresh.title : m_shownTitle;
    if (const auto failure = beginFile(title, fromStream)) return report(*failure);
    m_player->setRecording(true);
    if (fromStream) {
        m_shownTitle = title;
        emit titleShown(title);
    }
}

std::optional<Recorder::Failure> Recorder::beginFile(const QString& title, bool fromStream) {
    if (m_folder.isEmpty()) return Failure{Problem::NoFolder, {}};
    const QString folder = channelFolder();
    if (const int error = makeFolders(folder))
        return Failure{Problem::FolderUnwritable, folder, error};
    const ClaimedFile file = claimMp3File(folder, safeName(title));
    if (file.path.isEmpty()) return Failure{Problem::FolderUnwritable, folder, file.error};

    m_commandLine = encoderCommand(
        m_program, m_quality, trackTags(title, channelName(), QDate::currentDate()), file.path);
    const audio::Handle stream = m_player->stream();
    if (audio::encodeStart(stream, m_commandLine, kEncodeFlags) == 0) {
        QFile::remove(file.path);
        return stream == 0 ? Failure{Problem::NoStream, {}}
                           : Failure{Problem::NoEncoder, m_program};
    }
    m_stream = stream;
    m_file = file.path;
    m_fileTitle = title;
    m_encoderWatch->start();
    if (fromStream) listTitle(folder, title);
    emit fileStarted(file.path);
    return std::nullopt;
}

void Recorder::listTitle(const QString& channelFolder, const QString& title) {
    const QString listPath =
        channelFolder + u'/' + safeName(channelName()) + QStringLiteral(".txt");
    switch (m_titles.add(listPath, title)) {
        case TitleList::Result::Added:
            emit titleListed(title);
            break;
        case TitleList::Result::AlreadyListed:
            break;
        case TitleList::Result::Failed:
            // The song itself is being recorded; only its line is missing.
            qCWarning(lcRecording) << "title list not written:" << listPath;
            break;
    }
}

// --- The song-change cut ------------------------------------------------------------------------

void Recorder::CutRecording(const playback::TitleRead& title) {
    if (!isRecording() || m_waitingForStream || title.kind != playback::TitleRead::Kind::Title)
        return;
    if (m_cutTitle) {
        m_nextCut = title.title;
        return;
    }
    // The title of the file being written again (a block sent twice, or the stream's
    // opening block heard just after the start): the same song goes on in the same file.
    if (!m_file.isEmpty() && title.title == m_fileTitle) return;
    if (m_cutPause == 0) return cutNow(title.title);
    m_cutTitle = title.title;
    m_cutPauseTimer->start(m_cutPause * 1000);
}

void Recorder::cutPauseOver() {
    const std::optional<QString> title = std::exchange(m_cutTitle, std::nullopt);
    if (title) cutNow(*title);
    if (const std::optional<QString> next = std::exchange(m_nextCut, std::nullopt))
        CutRecording({playback::TitleRead::Kind::Title, *next});
}

void Recorder::cutNow(const QString& title) {
    // A recording ended during the pause stays ended (forget() stopped the pause).
    if (!isRecording()) return;
    m_player->tuner()->endRecording();
    m_encoderWatch->stop();
    m_file.clear();
    m_fileTitle.clear();
    const std::optional<Failure> failure = beginFile(title, true);
    if (!failure) return;
    // Without a folder the recording stays on, with no file, and the next song tries again.
    if (failure->problem == Problem::NoFolder) return report(*failure);
    giveUp(*failure);
}

// --- Following the player ----------------------------------------------------------------------

void Recorder::followState(const playback::PlayState& state) {
    if (!state.recording) {
        forget();
        return;
    }
    // The player's own sequences are under way while it reports: what follows from its new
    // state is done once they are through.
    if (m_waitingForStream) {
        if (state.stream != 0 || !state.opening)
            QMetaObject::invokeMethod(this, &Recorder::streamArrived, Qt::QueuedConnection);
    } else if (m_stream != 0 && state.stream != m_stream) {
        QMetaObject::invokeMethod(this, &Recorder::streamLost, Qt::QueuedConnection);
    }
}

void Recorder::streamArrived() {
    if (!m_waitingForStream || !isRecording()) return;
    m_waitingForStream = false;
    const playback::TitleRead fresh = m_player->tuner()->refreshTitle();
    const bool fromStream = fresh.kind == playback::TitleRead::Kind::Title;
    if (const auto failure = beginFile(fromStream ? fresh.title : m_shownTitle, fromStream))
        giveUp(*failure);
}

void Recorder::streamLost() {
    // The stream went away under the recording (a new output device, the buffer menu): its
    // encoder went with it, and the control does not go on showing a recording.
    if (isRecording() && m_stream != 0 && m_player->stream() != m_stream) m_player->endRecording();
}

void Recorder::watchEncoder() {
    if (m_file.isEmpty() || !isRecording() || m_player->stream() != m_stream) return;
    if (audio::encodeIsActive(m_stream) != audio::Activity::Stopped) return;
    // What was written so far stays: the file ends where the encoder stopped.
    const QString file = m_file;
    giveUp({Problem::EncoderStopped, file, writeFailure(QFileInfo(file).path())});
}

void Recorder::giveUp(const Failure& failure) {
    m_player->endRecording();
    report(failure);
}

void Recorder::report(const Failure& failure) {
    emit problem(failure.problem, problemText(failure.problem, failure.detail, failure.error));
}

void Recorder::forget() {
    m_encoderWatch->stop();
    m_cutPauseTimer->stop();
    m_cutTitle.reset();
    m_nextCut.reset();
    m_stream = 0;
    m_waitingForStream = false;
    m_file.clear();
    m_fileTitle.clear();
}

}  // namespace recording
