#pragma once
// Opening a source: MP3 goes to libmpg123, everything else to the FFmpeg module. Opening
// decodes the first audio, so a source that opens is one we can play.

#include <functional>
#include <memory>
#include <string>

#include "audio/decode/decoder.h"

namespace audio::decode {

std::unique_ptr<Decoder> openFile(const std::string& path, std::string* error);

struct ReaderOptions {
    std::string contentType;       // as the server announced it; empty when unknown
    int probeBytes = 16 * 1024;    // format detection of sources that are not MP3
    // Asked after each piece decoded while opening: true keeps decoding (what is decoded is
    // kept and given out first). Lets a stream read on into data already received.
    std::function<bool()> readOn;
};
std::unique_ptr<Decoder> openReader(Decoder::ReadFn read, const ReaderOptions& options,
                                    std::string* error);

}  // namespace audio::decode
