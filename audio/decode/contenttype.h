#pragma once
// What a stream's Content-Type says about its audio format, so that opening does not rely
// on guessing from bytes that may start in the middle of a frame.

#include <string>
#include <string_view>

namespace audio::decode {

// The media type alone: lower case, without parameters and blanks ("Audio/MPEG; x=1" gives
// "audio/mpeg").
std::string mediaType(std::string_view contentType);
// True for the MP3 types servers send (audio/mpeg, audio/mp3, audio/mpg and x- forms).
bool isMp3Type(std::string_view contentType);
// FFmpeg's demuxer name for the type ("aac", "ogg", "flac", "mp3"), empty when unknown.
std::string demuxerForType(std::string_view contentType);

}  // namespace audio::decode
