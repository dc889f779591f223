#pragma once
// favorites.ini: one section "Section" with the keys "1", "2", "3" ... in list order, each
// holding a channel's display name exactly as the master channel list shows it.

#include <QStringList>

namespace settings {
class IniFile;
}

namespace lists {

// Reads keys 1, 2, 3 ... while they exist; the first missing number ends the list, so keys
// after a gap are not read.
QStringList loadFavourites(const settings::IniFile& file);
// Replaces the section with the list as keys 1..n, in one replacement of the file: a kill
// at any moment leaves the old list or the new one. Keys beyond n go with the old section;
// left behind, a key after a gap would join the list once it grows past the gap.
bool saveFavourites(settings::IniFile& file, const QStringList& entries);

}  // namespace lists
