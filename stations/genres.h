#pragma once
// The 18 genre lists: the same channels as the master list, grouped by genre. Each entry is a
// master index; a choice in a genre list tunes by setting the master index.

#include <QString>
#include <span>

namespace stations {

struct Genre {
    const char* menuItem;  // object name of the genre filter menu item, e.g. "P1"
    const char* caption;   // UTF-8 text of the menu item, and the list's text before a choice
    const char* listName;  // object name of the genre list, e.g. "sComboBox6"
    std::span<const int> entries;  // master indexes in display order
};

// The genre lists in menu order.
std::span<const Genre> genres();

// The master index of the entry of genre list `genre` whose display name is `name`, or -1
// (no such list, or no such entry in it).
int masterIndexInGenre(int genre, const QString& name);

// The first item of the genre filter menu, which takes the genre lists away.
inline constexpr const char* kAllStationsMenuItem = "N2";
inline constexpr const char* kAllStationsText = "ВСЕ СТАНЦИИ";
// The genre filter menu and the button that opens it.
inline constexpr const char* kGenreMenuName = "PopupMenu3";
inline constexpr const char* kGenreButtonName = "sSpeedButton6";
inline constexpr const char* kGenreButtonHint = "Фильтр музыкальных жанров";

}  // namespace stations
