#pragma once
// One opened output with the mix it plays. The output renders the mixer, so it is declared
// after it and stops before the mixer goes. A stream keeps its device alive (outputOf), so
// an output released while a stream of it is still held elsewhere renders its own mix to the
// end, never the next device's.

#include <memory>

#include "audio/engine.h"
#include "audio/mixer.h"
#include "audio/output/output.h"

namespace audio {

class Device {
public:
    // Device numbers as in engine.h. Null when the device does not exist or the audio
    // server refuses it.
    static std::shared_ptr<Device> open(int number);
    static std::shared_ptr<output::Output> outputOf(const std::shared_ptr<Device>& device) {
        return {device, device->m_output.get()};
    }

    Mixer& mixer() { return m_mixer; }
    output::Output& output() { return *m_output; }

private:
    Mixer m_mixer;
    std::unique_ptr<output::Output> m_output;
};

bool deviceInfo(int number, DeviceInfo* info);

}  // namespace audio
