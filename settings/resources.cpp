/*
 * Finds shipped files from the executable's folder; the installed data folder ../share/zarlo-radio
 * both marks an installed tree and holds its files.
 */
#include "settings/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace settings {

namespace {

QString installedDataFolder(const QString& executableDir) {
    // cleanPath folds the .. lexically: /usr/bin gives /usr/share/zarlo-radio.
    return QDir::cleanPath(executableDir + QStringLiteral("/../share/zarlo-radio"));
}

}  // namespace

bool isInstalledTree(const QString& executableDir) {
    return QFileInfo(installedDataFolder(executableDir)).isDir();
}

QString resourcePathIn(const QString& executableDir, const QString& name) {
    const QString beside = QDir::cleanPath(executableDir + QStringLiteral("/resources/") + name);
    const QString installed = installedDataFolder(executableDir) + u'/' + name;
    // With both files present, resources/ wins.
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed))
        return installed;
    return beside;
}

QString resourcePath(const QString& name) {
    return resourcePathIn(QCoreApplication::applicationDirPath(), name);
}

}  // namespace settings
