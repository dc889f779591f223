// The ICY splitter over arbitrary bodies cut at arbitrary points, and the icy-metaint header.
//
// The input chooses a metadata interval (small, so that blocks come often), a header text, the
// call after which the sink asks to stop, and the body as chunks of its own sizes, so the cuts
// fall anywhere: inside audio, on the length byte, inside a block. What comes out must equal a
// plain reading of the whole body in one piece.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "audio/net/icysplitter.h"
#include "fuzz/property.h"

using audio::net::IcySink;
using audio::net::IcySplitter;

namespace {

using Blocks = std::vector<std::pair<std::size_t, std::string>>;  // audio position, block

struct Collector : IcySink {
    std::string audioBytes;
    Blocks blocks;
    std::size_t callsLeft = 0;  // 0: never asks to stop
    bool askedToStop = false;

    bool audio(const std::uint8_t* data, std::size_t size) override {
        audioBytes.append(reinterpret_cast<const char*>(data), size);
        return carryOn();
    }
    bool metadata(std::string block) override {
        blocks.emplace_back(audioBytes.size(), std::move(block));
        return carryOn();
    }
    bool carryOn() {
        fuzz::require(!askedToStop, "no sink call after the sink asked to stop");
        if (callsLeft != 0 && --callsLeft == 0) askedToStop = true;
        return !askedToStop;
    }
};

// The body read front to back in one piece: metaInt audio bytes, a length byte, that many
// 16-byte units of metadata; a block cut short by the end is not delivered.
void readWhole(const std::string& body, std::size_t metaInt, std::string& audio, Blocks& blocks) {
    if (metaInt == 0) {
        audio = body;
        return;
    }
    std::size_t at = 0;
    while (at < body.size()) {
        const std::size_t n = std::min(metaInt, body.size() - at);
        audio.append(body, at, n);
        at += n;
        if (at >= body.size()) break;
        const std::size_t length = std::size_t(static_cast<unsigned char>(body[at++])) * 16;
        if (length == 0) continue;
        if (body.size() - at < length) break;
        blocks.emplace_back(audio.size(), body.substr(at, length));
        at += length;
    }
}

void checkMetaInt(const std::string& text) {
    const std::size_t value = audio::net::parseMetaInt(text);
    fuzz::require(value <= audio::net::kMaxMetaInt, "metaint within its bound");
    if (value == 0) return;
    // A value is only ever read from digits with blanks around them.
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    const std::string digits = text.substr(first, last - first + 1);
    fuzz::require(digits.find_first_not_of("0123456789") == std::string::npos,
                  "metaint read from digits only");
    const std::string written = std::to_string(value);
    const auto significant = std::min(digits.find_first_not_of('0'), digits.size());
    fuzz::require(digits.substr(significant) == written, "metaint is the number written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    checkMetaInt(input.ConsumeRandomLengthString(32));
    const auto metaInt = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    const auto stopAfter = input.ConsumeIntegral<std::uint8_t>();

    IcySplitter splitter(metaInt);
    Collector cut;
    cut.callsLeft = stopAfter;
    std::string body;
    bool going = true;
    while (input.remaining_bytes() > 0) {
        const auto n = input.ConsumeIntegralInRange<std::size_t>(0, 300);
        const std::string chunk = input.ConsumeBytesAsString(n);
        body += chunk;
        if (!going) continue;
        going = splitter.feed(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size(), cut);
        fuzz::require(going != cut.askedToStop, "feed stops exactly when the sink asks");
    }

    std::string audio;
    Blocks blocks;
    readWhole(body, metaInt, audio, blocks);
    if (going) {
        fuzz::require(cut.audioBytes == audio, "audio bytes independent of the cuts");
        fuzz::require(cut.blocks == blocks, "metadata blocks and positions independent of the cuts");
    } else {
        // Stopped early: what came out is a beginning of the whole reading.
        fuzz::require(audio.compare(0, cut.audioBytes.size(), cut.audioBytes) == 0,
                      "audio before the stop is a prefix");
        fuzz::require(cut.blocks.size() <= blocks.size() &&
                          std::equal(cut.blocks.begin(), cut.blocks.end(), blocks.begin()),
                      "blocks before the stop are a prefix");
    }
    for (const auto& [position, block] : cut.blocks) {
        fuzz::require(!block.empty() && block.size() % 16 == 0 && block.size() <= 255 * 16,
                      "a block is whole 16-byte units");
        fuzz::require(metaInt != 0 && position % metaInt == 0, "a block stands after metaint bytes");
    }
    return 0;
}
