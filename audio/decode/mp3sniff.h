#pragma once
// Recognises MP3 data by its frame headers: a valid header followed, one frame length later,
// by another header of the same stream, twice. Data may start mid-frame and with an ID3v2 tag.

#include <cstddef>
#include <cstdint>
#include <span>

namespace audio::decode {

// Bytes of an ID3v2 tag at the start of `data` (header and footer included), 0 when none.
std::size_t id3v2Size(std::span<const std::uint8_t> data);
// True when three consecutive MPEG audio frames are found in `data`.
bool looksLikeMp3(std::span<const std::uint8_t> data);

}  // namespace audio::decode
