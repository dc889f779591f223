// The scanners that find song titles in a stream's own data (Ogg pages, native FLAC metadata,
// transport stream packets with timed ID3), fed a body cut at fuzzer-chosen points as the
// network delivers it, and the pass that places each block between the audio bytes.
//
// The input's last bytes choose the scanner and the cuts; the rest, from its front, is the
// body, so that a real stream's first bytes serve as a seed as they are. Whatever the cuts,
// the audio must pass whole and the same blocks come out; a block may come later when a false
// Ogg page start held the real pages back, never earlier.

#include <fuzzer/FuzzedDataProvider.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "audio/net/streamtags.h"
#include "fuzz/property.h"

using namespace audio::net;

namespace {

struct Placed {
    std::size_t position;  // audio bytes before the block
    std::string block;
};

std::unique_ptr<TagScanner> scanner(std::uint8_t choice) {
    switch (choice % 3) {
        case 0: return makeOggTagScanner();
        case 1: return makeFlacTagScanner();
        default: return makeTransportStreamTagScanner();
    }
}

// Passes `body` through in pieces of the sizes given (in turn; the whole body when there are
// none), as the network thread does.
std::vector<Placed> pass(TagScanner& tags, const std::string& body, const std::vector<std::size_t>& cuts) {
    std::string audio;
    std::vector<Placed> placed;
    std::vector<FoundTag> scratch;
    std::size_t at = 0;
    for (std::size_t i = 0; at < body.size(); ++i) {
        const std::size_t n = cuts.empty() ? body.size() : std::min(cuts[i % cuts.size()], body.size() - at);
        const bool going = passWithTags(
            tags, reinterpret_cast<const std::uint8_t*>(body.data()) + at, n, scratch,
            [&](const std::uint8_t* bytes, std::size_t count) {
                audio.append(reinterpret_cast<const char*>(bytes), count);
                return true;
            },
            [&](std::string block) {
                placed.push_back({audio.size(), std::move(block)});
                return true;
            });
        fuzz::require(going, "the pass goes on while its receivers do");
        std::size_t previous = 0;
        for (const FoundTag& tag : scratch) {
            fuzz::require(tag.offset >= previous && tag.offset <= n, "blocks in order, inside the piece");
            previous = tag.offset;
        }
        at += n;
    }
    fuzz::require(audio == body, "the audio passes whole and in order");
    return placed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (std::size_t& cut : cuts) cut = input.ConsumeIntegralInRange<std::size_t>(1, 600);
    const std::string body = input.ConsumeRemainingBytesAsString();

    // The choice the stream makes from the content type and the first bytes, for the same body.
    static const char* const kTypes[] = {"audio/ogg", "audio/flac", "video/MP2T", "audio/mpeg", ""};
    const std::string_view head = std::string_view(body).substr(0, 4);
    const bool chosen = tagScannerFor(kTypes[choice % std::size(kTypes)], head) != nullptr;
    fuzz::require(chosen || !head.starts_with("OggS"), "an Ogg body gets its scanner");

    const auto whole = scanner(choice);
    const std::vector<Placed> reference = pass(*whole, body, {});
    const auto cut = scanner(choice);
    const std::vector<Placed> pieces = pass(*cut, body, cuts);

    fuzz::require(pieces.size() == reference.size(), "the same blocks whatever the cuts");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        fuzz::require(pieces[i].block == reference[i].block, "the same blocks whatever the cuts");
        fuzz::require(pieces[i].block.starts_with("StreamTitle='") && pieces[i].block.ends_with("';"),
                      "a block in the title rule's form");
        const bool ogg = choice % 3 == 0;
        fuzz::require(ogg ? pieces[i].position >= reference[i].position
                          : pieces[i].position == reference[i].position,
                      "a block at its place, or later behind a false Ogg page");
    }
    return 0;
}
