#pragma once
// Finds the song titles that a stream carries in its own data, as the body passes through
// the network thread: the comment header of every link of a chained Ogg stream (Vorbis, Opus,
// FLAC), the metadata blocks at the start of a native FLAC stream, and the timed ID3 tags of
// an MPEG transport stream (HLS). Each title found becomes a metadata block at the position
// in the body where the audio it describes begins (after that link's headers), so it joins
// the heard timeline exactly as an ICY block does.
//
// One scanner per stream, fed by one thread; memory stays bounded whatever the bytes are.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace audio::net {

struct FoundTag {
    std::size_t offset;  // in the bytes of the feed() call: the block sits before this byte
    std::string block;   // "StreamTitle='...';"
};

class TagScanner {
public:
    virtual ~TagScanner() = default;
    // Looks at the next body bytes, in order, and appends the blocks that end in them.
    virtual void feed(const std::uint8_t* data, std::size_t size, std::vector<FoundTag>& found) = 0;
};

// The scanner for a body with this Content-Type and these first bytes (at least four, when
// the body has them); null when the body carries no titles we read.
std::unique_ptr<TagScanner> tagScannerFor(std::string_view contentType, std::string_view firstBytes);

// Hands `data` on through `audio(bytes, count)`, and each block the scanner finds through
// `block(text)` at its place between the bytes. False as soon as one of them returns false.
template <typename Audio, typename Block>
bool passWithTags(TagScanner& scanner, const std::uint8_t* data, std::size_t size,
                  std::vector<FoundTag>& scratch, Audio&& audio, Block&& block) {
    scratch.clear();
    scanner.feed(data, size, scratch);
    std::size_t done = 0;
    for (FoundTag& tag : scratch) {
        const std::size_t at = std::clamp(tag.offset, done, size);
        if (at > done && !audio(data + done, at - done)) return false;
        done = at;
        if (!block(std::move(tag.block))) return false;
    }
    return done == size || audio(data + done, size - done);
}

std::unique_ptr<TagScanner> makeOggTagScanner();
std::unique_ptr<TagScanner> makeFlacTagScanner();
std::unique_ptr<TagScanner> makeTransportStreamTagScanner();

}  // namespace audio::net
