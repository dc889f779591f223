#pragma once
// favorites.ini: one section "Section" with the keys "1", "2", "3" ... in list order, each
// holding a channel's display name.

#include <QStringList>

namespace settings {
class IniFile;
}

namespace favourites {

// Reads keys 1, 2, 3 ... while they exist; the first missing number ends the list.
QStringList load(const settings::IniFile& file);
// Writes the list as keys 1..n. The section is emptied first, so an entry removed during
// the run does not come back from a key left over from a longer list.
bool save(settings::IniFile& file, const QStringList& entries);

}  // namespace favourites
