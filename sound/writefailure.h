#pragma once
// What the listener is told when a settings file cannot be written: the INI layer's own
// error, with the file's name.

#include <QString>

namespace sound {

inline QString writeFailureMessage(const QString& path) {
    return QStringLiteral("Unable to write to %1").arg(path);
}

}  // namespace sound
