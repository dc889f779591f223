#include "playback/streamsound.h"

#include <algorithm>

namespace playback {

// The sliders keep their positions within range; a position from elsewhere (a settings
// file edited by hand) is held to it here as well, so the engine never gets a wild value.
float bandGain(int position) {
    return float(kBandFlatPosition - std::clamp(position, 0, kBandMaxPosition));
}

float volumeLevel(int position) {
    return float(std::clamp(position, 0, 100)) / 100.f;
}

float panLevel(int position) {
    return float(std::clamp(position, -50, 50)) / 50.f;
}

}  // namespace playback
