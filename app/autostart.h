#pragma once
// Starting the player when the listener logs on: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/zarlo-radio.desktop (by default under ~/.config), named
// "Интернет радио Zarlo", that runs the executable by its full path without arguments.

#include <QString>

namespace autostart {

// The entry's file path for the present environment.
QString entryPath();
// The text of the entry for an executable at `executablePath`.
QString entryText(const QString& executablePath);
// Writes the entry (creating the autostart folder when missing) when `enabled`, otherwise
// removes it. Returns false when the file could not be written or removed.
bool apply(bool enabled, const QString& executablePath);

}  // namespace autostart
