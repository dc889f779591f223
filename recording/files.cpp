/*
 * Creates a folder chain one prefix at a time and claims a fresh MP3 path by exclusive creation,
 * reporting every failure as an errno. makeFolders accepts an existing entry only when stat shows
 * it is a directory. claimMp3File tries numbered names in turn and closes the empty file at once,
 * leaving the path for the encoder.
 */
#include "recording/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace recording {
namespace {

// Enough for any title a station repeats; beyond it something else is wrong.
constexpr int kMaxNumber = 999;

}  // namespace

int makeFolders(const QString& path) {
    const QByteArray full = QFile::encodeName(path);
    // Each prefix that ends before a "/", then the whole path.
    for (qsizetype end = 1; end <= full.size(); ++end) {
        // For "/a/b" only "/a" and then "/a/b" are made; starting at 1 keeps a leading "/" from
        // giving an empty prefix.
        if (end < full.size() && full[end] != '/') continue;
        const QByteArray folder = full.left(end);
        // EEXIST is not an error here, because the stat below decides whether the existing entry
        // is a folder.
        if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST) return errno;
        struct stat info {};
        if (::stat(folder.constData(), &info) != 0) return errno;
        if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    }
    return 0;
}

ClaimedFile claimMp3File(const QString& folder, const QString& name) {
    for (int number = 1; number <= kMaxNumber; ++number) {
        // For "Song" the names tried are "Song.mp3", "Song (2).mp3", and so on up to "Song
        // (999).mp3".
        const QString suffix = number == 1 ? QString() : QStringLiteral(" (%1)").arg(number);
        const QString path = folder + u'/' + name + suffix + QStringLiteral(".mp3");
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return {path, 0};
        }
        // Any failure other than an existing file ends the search at once.
        if (errno != EEXIST) return {QString(), errno};
    }
    return {QString(), EEXIST};
}

}  // namespace recording
