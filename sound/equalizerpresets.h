#pragma once
// The preset list of the equalizer page: entry 0 "Мои настройки" (the listener's own, kept in
// Equalizer.ini), entries 1 to 13 fixed sets of band positions.

#include <array>
#include <optional>

#include "playback/streamsound.h"

namespace sound {

// Band slider positions, band 1 (80 Hz) first: 0 is +15 dB, 15 flat, 30 is -15 dB.
using BandPositions = std::array<int, playback::kBandCount>;

inline constexpr int kOwnPresetEntry = 0;      // "Мои настройки"
inline constexpr int kDefaultPresetEntry = 1;  // "default": also centres the balance
inline constexpr int kPresetEntries = 14;

// The positions of entry 1 to 13; nothing for entry 0 and for entries outside the list.
std::optional<BandPositions> presetPositions(int entry);

}  // namespace sound
