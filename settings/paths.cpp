/*
 * Picks the settings folder: a non-empty path set by overrideFolder() wins; otherwise
 * chooseFolder() decides once per run, on the first folder() call that finds no override. The
 * override is a function-local string behind its own mutex, so setting and reading it from
 * different threads are serialized, and filePath() and settingsFiles() build on folder() at each
 * call.
 */
#include "settings/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "settings/resources.h"

namespace settings {
namespace {

QMutex& overrideLock() {
    static QMutex lock;
    return lock;
}

QString& overridden() {
    static QString path;
    return path;
}

QString normalFolder() {
    // The executable's folder does not change during a run, and the probe creates a file.
    static const QString chosen =
        chooseFolder(QCoreApplication::applicationDirPath(),
                     qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
    return chosen;
}

}  // namespace

bool isWritableFolder(const QString& dir) {
    if (dir.isEmpty() || !QDir(dir).exists()) return false;
    // The XXXXXX part becomes a unique name, and the probe file is removed when probe leaves
    // scope, so the test leaves nothing behind.
    QTemporaryFile probe(dir + QStringLiteral("/.zarlo-write-probe-XXXXXX"));
    return probe.open();
}

QString chooseFolder(const QString& executableDir, const QString& xdgConfigHome,
                     const QString& home) {
    if (!isInstalledTree(executableDir) && isWritableFolder(executableDir)) return QDir::cleanPath(executableDir);
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG base directory rules say.
    const QString base =
        QDir::isAbsolutePath(xdgConfigHome) ? xdgConfigHome : home + QStringLiteral("/.config");
    const QString fallback = QDir::cleanPath(base + QStringLiteral("/zarlo-radio"));
    QDir().mkpath(fallback);
    return fallback;
}

QString folder() {
    {
        QMutexLocker locker(&overrideLock());
        if (!overridden().isEmpty()) return overridden();
    }
    return normalFolder();
}

QString filePath(const QString& fileName) {
    return folder() + u'/' + fileName;
}

QStringList settingsFiles() {
    return {filePath(QStringLiteral("Config.ini")), filePath(QStringLiteral("favorites.ini")),
            filePath(QStringLiteral("Mystation.ini")), filePath(QStringLiteral("Equalizer.ini"))};
}

void overrideFolder(const QString& path) {
    QMutexLocker locker(&overrideLock());
    overridden() = path;
}

}  // namespace settings
