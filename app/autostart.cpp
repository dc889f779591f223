#include "app/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "settings/resources.h"

namespace autostart {
namespace {

// The Exec key quotes an argument that holds a reserved character, and escapes the
// characters that stay special inside quotes, as the freedesktop.org desktop entry format
// asks of its Exec key.
QString execArgument(const QString& path) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (QChar c : path) {
        if (reserved.contains(c))
            needsQuotes = true;
    }
    QString escaped;
    for (QChar c : path) {
        if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            escaped += u'\\';
        escaped += c;
    }
    // A literal percent sign is doubled: a single one introduces a field code.
    escaped.replace(QStringLiteral("%"), QStringLiteral("%%"));
    if (needsQuotes)
        escaped = u'"' + escaped + u'"';
    // The file format itself escapes backslashes in string values once more.
    escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return escaped;
}

}  // namespace

QString entryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/zarlo-radio.desktop");
}

QString entryText(const QString& executablePath, const QString& iconPath) {
    QString icon = iconPath;
    // A string value of the desktop entry format escapes its backslashes.
    icon.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Интернет радио Zarlo\n"
                          "Exec=%1\n"
                          "Icon=%2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(executablePath), icon);
}

QString iconPath() {
    return settings::resourcePath(QStringLiteral("icons/zarlo-radio.svg"));
}

bool apply(bool enabled, const QString& executablePath) {
    const QString path = entryPath();
    if (!enabled)
        return !QFileInfo::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entryText(executablePath, iconPath()).toUtf8());
    return file.commit();
}

}  // namespace autostart
