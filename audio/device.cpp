/*
 * Opens a device by number: kNoSoundDevice gets a null output, kDefaultDevice or a positive number
 * gets a PulseAudio output, and any other number fails. The mixer is attached only once an output
 * exists.
 */
#include "audio/device.h"

#include <string>

#include "audio/log.h"
#include "audio/output/nulloutput.h"
#include "audio/output/pulsedevices.h"
#include "audio/output/pulseoutput.h"

namespace audio {

std::shared_ptr<Device> Device::open(int number) {
    auto device = std::make_shared<Device>();
    if (number == kNoSoundDevice) {
        device->m_output = std::make_unique<output::NullOutput>(device->m_mixer);
    } else if (number == kDefaultDevice || number > 0) {
        std::string sink;
        if (number > 0) {
            const auto sinks = output::listSinks();
            // Numbers count from 1, so with three sinks 3 picks sinks[2] and 4 returns null.
            if (static_cast<std::size_t>(number) > sinks.size()) return nullptr;
            sink = sinks[static_cast<std::size_t>(number) - 1].name;
        }
        std::string error;
        device->m_output = output::PulseOutput::open(device->m_mixer, sink, &error);
        if (!device->m_output) {
            log::write(log::Level::Warning, "audio output: %s", error.c_str());
            return nullptr;
        }
    } else {
        return nullptr;
    }
    device->m_mixer.attach(*device->m_output);
    return device;
}

bool deviceInfo(int number, DeviceInfo* info) {
    if (!info) return false;
    // The no-sound entry is answered without asking the audio server for its sinks.
    if (number == kNoSoundDevice) {
        *info = {"No sound", "", false};
        return true;
    }
    if (number < 1) return false;
    const auto sinks = output::listSinks();
    if (static_cast<std::size_t>(number) > sinks.size()) return false;
    const auto& sink = sinks[static_cast<std::size_t>(number) - 1];
    *info = {sink.description, sink.name, sink.isDefault};
    return true;
}

}  // namespace audio
