#include "sound/equalizerpresets.h"

namespace sound {

namespace {

// Entries 1 to 13 of the list, in its order. The gain in dB of a position p is 15 - p.
constexpr std::array<BandPositions, kPresetEntries - 1> kPresets{{
    // 80   170  310  600  1k   3k   6k   12k  14k  16k
    {15, 15, 15, 15, 15, 15, 15, 15, 15, 15},  // default
    {15, 15, 15, 15, 15, 15, 21, 21, 21, 23},  // classical
    {15, 15, 15, 7, 10, 10, 10, 12, 15, 15},   // club
    {15, 6, 8, 13, 15, 15, 20, 22, 22, 15},    // dance
    {10, 10, 10, 11, 12, 15, 17, 18, 21, 23},  // fullbass
    {10, 12, 15, 22, 19, 15, 12, 10, 9, 9},    // fullbasstremble
    {5, 5, 10, 10, 15, 20, 20, 19, 15, 15},    // largehall
    {19, 15, 11, 10, 10, 10, 11, 13, 13, 13},  // live
    {8, 8, 15, 15, 15, 15, 15, 15, 8, 8},      // party
    {15, 11, 8, 7, 10, 15, 16, 16, 15, 15},    // pop
    {15, 15, 15, 20, 15, 9, 9, 15, 15, 15},    // reggae
    {11, 11, 13, 15, 19, 20, 18, 15, 13, 7},   // softrock
    {16, 19, 19, 15, 11, 10, 7, 6, 4, 6},      // ska
}};

}  // namespace

std::optional<BandPositions> presetPositions(int entry) {
    if (entry <= kOwnPresetEntry || entry >= kPresetEntries) return std::nullopt;
    return kPresets[std::size_t(entry - 1)];
}

}  // namespace sound
