#pragma once
// The names under which the player meets the desktop on the session bus.

#include <QString>

namespace desktop {

// The player's MPRIS name; owning it is also what keeps a second launch from running.
inline const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.zarlo_radio");
inline const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// How the player names itself to the desktop.
inline const QString kIdentity = QStringLiteral("Интернет радио Zarlo");
// The desktop entry's base name: zarlo-radio.desktop, the icon's name as well.
inline const QString kDesktopEntry = QStringLiteral("zarlo-radio");

}  // namespace desktop
