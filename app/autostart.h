#pragma once
// Starting the player when the listener logs on: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/zarlo-radio.desktop (by default under ~/.config), named
// "Интернет радио Zarlo", that runs the executable by its full path without arguments and
// shows the program's own icon (the shipped SVG, by its full path: a portable install has no
// icon theme entry).

#include <QString>

namespace autostart {

// The entry's file path for the present environment.
QString entryPath();
// The text of the entry for an executable at `executablePath` with the icon file `iconPath`.
QString entryText(const QString& executablePath, const QString& iconPath);
// The icon the entry names: the program's SVG among its shipped files.
QString iconPath();
// Writes the entry (creating the autostart folder when missing) when `enabled`, otherwise
// removes it. Returns false when the file could not be written or removed.
bool apply(bool enabled, const QString& executablePath);

}  // namespace autostart
