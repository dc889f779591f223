#pragma once
// The audio server's outputs (PulseAudio sinks, also served by PipeWire), listed through a
// short-lived connection of their own so the list is available before the engine opens.

#include <optional>
#include <string>
#include <vector>

namespace audio::output {

struct SinkInfo {
    std::string name;         // the server's own name, used to open it
    std::string description;  // what a listener reads
    bool isDefault = false;
};

// In the server's creation order (sink index), so the numbers stay put while sinks do.
// Empty when the server cannot be reached.
std::vector<SinkInfo> listSinks();

}  // namespace audio::output
