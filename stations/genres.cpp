/*
 * Holds the fixed genre lists as arrays of master indexes and bundles each with its menu item
 * name, caption and list object name in kGenres. genres() hands out that table in menu order, and
 * masterIndexInGenre resolves a display name to a master index by looking only inside one chosen
 * list, reading names from catalog().
 */
#include "stations/genres.h"

#include <array>

#include "stations/catalog.h"

namespace stations {
namespace {

// Entries are in display order, not numeric order: for example 186 and 182 close this list, and 17
// and 144 close sComboBox19.
constexpr std::array<int, 6> kSComboBox6{0, 2, 1, 11, 186, 182};
constexpr std::array<int, 18> kSComboBox7{4,  5,   6,  7,   3,   13,  8,   9,   10,
                                          12, 154, 14, 155, 156, 157, 187, 188, 183};
constexpr std::array<int, 11> kSComboBox8{15, 16, 18, 19, 20, 21, 22, 23, 167, 159, 184};
constexpr std::array<int, 9> kSComboBox9{24, 25, 160, 161, 26, 27, 28, 29, 162};
constexpr std::array<int, 13> kSComboBox10{30, 163, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 189};
constexpr std::array<int, 8> kSComboBox11{41, 42, 43, 44, 45, 46, 47, 48};
constexpr std::array<int, 15> kSComboBox12{49, 164, 50,  54, 51,  52, 53, 56,
                                           57, 58,  165, 59, 158, 60, 181};
constexpr std::array<int, 6> kSComboBox13{61, 62, 63, 64, 65, 166};
constexpr std::array<int, 5> kSComboBox14{66, 67, 68, 69, 70};
constexpr std::array<int, 4> kSComboBox15{71, 72, 73, 190};
constexpr std::array<int, 4> kSComboBox16{74, 75, 76, 168};
constexpr std::array<int, 4> kSComboBox17{77, 78, 79, 55};
constexpr std::array<int, 5> kSComboBox18{80, 81, 82, 83, 169};
constexpr std::array<int, 49> kSComboBox19{
    84,  85,  86,  87,  88,  89,  90,  91,  92,  170, 171, 93,  94,  172, 95,  96,  97,
    98,  99,  100, 101, 102, 103, 104, 105, 106, 173, 174, 107, 108, 109, 175, 176, 110,
    177, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 17,  144};
constexpr std::array<int, 15> kSComboBox20{123, 124, 125, 126, 127, 128, 178, 129,
                                           131, 132, 179, 133, 130, 191, 185};
constexpr std::array<int, 3> kSComboBox21{134, 135, 136};
constexpr std::array<int, 3> kSComboBox22{137, 138, 139};
constexpr std::array<int, 15> kSComboBox23{140, 141, 142, 143, 180, 145, 146, 147,
                                           148, 149, 150, 151, 153, 152, 192};

// The row position here is the `genre` number taken by masterIndexInGenre, so rows must stay in
// menu order; the spans point at the static arrays above, so they stay valid for the whole run.
constexpr std::array<Genre, 18> kGenres{{
    {"P1", "КОММЕРЧЕСКОЕ РАДИО", "sComboBox6", kSComboBox6},
    {"R1", "ТАНЦЕВАЛЬНОЕ РАДИО", "sComboBox7", kSComboBox7},
    {"N6", "ЭЛЕКТРОНИКА", "sComboBox8", kSComboBox8},
    {"N7", "ШИРОКИЙ ФОРМАТ", "sComboBox9", kSComboBox9},
    {"N8", "ФОНОВАЯ МУЗЫКА", "sComboBox10", kSComboBox10},
    {"N9", "ПОП МУЗЫКА", "sComboBox11", kSComboBox11},
    {"N10", "РОК МУЗЫКА", "sComboBox12", kSComboBox12},
    {"N11", "РУССКАЯ МУЗЫКА", "sComboBox13", kSComboBox13},
    {"N12", "ДЖАЗ / БЛЮЗ", "sComboBox14", kSComboBox14},
    {"N13", "РЭП / ХИП-ХОП", "sComboBox15", kSComboBox15},
    {"N14", "ЮМОР", "sComboBox16", kSComboBox16},
    {"N15", "ДЛЯ ДЕТЕЙ", "sComboBox17", kSComboBox17},
    {"N16", "РЕТРО", "sComboBox18", kSComboBox18},
    {"N17", "ЗОЛОТАЯ КОЛЛЕКЦИЯ", "sComboBox19", kSComboBox19},
    {"WORLDMUSIC1", "WORLD MUSIC", "sComboBox20", kSComboBox20},
    {"N18", "ЭТНИЧЕСКАЯ МУЗЫКА", "sComboBox21", kSComboBox21},
    {"N19", "КЛАССИКА", "sComboBox22", kSComboBox22},
    {"N23", "ЭФИРНЫЕ СТАНЦИИ", "sComboBox23", kSComboBox23},
}};

}  // namespace

// The span views the static table, so callers may keep it as long as they like.
std::span<const Genre> genres() {
    return kGenres;
}

int masterIndexInGenre(int genre, const QString& name) {
    const auto lists = genres();
    // A negative or too large genre number ends the search at once, before any name is compared.
    if (genre < 0 || genre >= int(lists.size()))
        return -1;
    // A linear scan in display order; the first entry whose name matches wins.
    for (int master : lists[std::size_t(genre)].entries) {
        // The comparison is exact and case-sensitive, on the UTF-8 name decoded anew for each
        // entry; the entry is used as a row of catalog() directly.
        if (QString::fromUtf8(catalog()[std::size_t(master)].name) == name)
            return master;
    }
    // For example, the name of catalog row 186 gives 186 in genre 0, whose list holds 186, but -1
    // in genre 1, whose list does not.
    return -1;
}

}  // namespace stations
