#pragma once
// What every new stream receives from the sliders of the main window: volume, balance and
// the ten equalizer bands, and how slider positions become engine values.

#include <array>

namespace playback {

inline constexpr int kBandCount = 10;
// Centre frequencies of the bands, left to right on the equalizer page.
inline constexpr std::array<float, kBandCount> kBandCentres = {
    80.f, 170.f, 310.f, 600.f, 1000.f, 3000.f, 6000.f, 12000.f, 14000.f, 16000.f};
inline constexpr float kBandWidthSemitones = 3.f;
// Band slider range; the middle is flat. The top of the slider (0) is the largest boost.
inline constexpr int kBandMaxPosition = 30;
inline constexpr int kBandFlatPosition = 15;

// Fill it field by field from the sliders: a braced list that gives `bands` as {} sets
// every band to 0, the strongest boost, not to flat.
struct SoundSettings {
    int volume = 50;  // sTrackBar1, 0 .. 100
    int balance = 0;  // sTrackBar13, -50 .. 50
    std::array<int, kBandCount> bands = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15};  // 0 .. 30
};

// Gain in dB of a band slider position: 0 is +15 dB, 15 flat, 30 is -15 dB.
float bandGain(int position);
// Stream volume attribute of a volume slider position (0 .. 1).
float volumeLevel(int position);
// Stream pan attribute of a balance slider position (-1 left .. 1 right).
float panLevel(int position);

}  // namespace playback
