#pragma once
// Splits an ICY response body into audio bytes and metadata blocks. After every `metaint`
// audio bytes the server sends one length byte (×16) and that many bytes of metadata;
// a length of 0 means no block. The splitter keeps no more than one block in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace audio::net {

// Servers announce 8 KiB to 64 KiB; anything beyond this bound is treated as garbage
// rather than trusted, since misreading audio as metadata would corrupt the whole stream.
constexpr std::size_t kMaxMetaInt = 1024 * 1024;

// Reads the value of an "icy-metaint" header. Returns 0 (no metadata) for an absent,
// zero, negative, non-numeric or absurdly large value.
std::size_t parseMetaInt(std::string_view text);

class IcySink {
public:
    virtual ~IcySink() = default;
    // Each returns false to stop the transfer (the stream is being closed).
    virtual bool audio(const std::uint8_t* data, std::size_t size) = 0;
    virtual bool metadata(std::string block) = 0;
};

class IcySplitter {
public:
    explicit IcySplitter(std::size_t metaInt = 0) : m_metaInt(metaInt), m_audioLeft(metaInt) {}

    // Feeds the next body bytes, in arrival order. A block is passed on only once it is
    // complete, so a block cut short by the end of the connection is never delivered.
    // Returns false when the sink asked to stop.
    bool feed(const std::uint8_t* data, std::size_t size, IcySink& sink);

private:
    enum class State { Audio, Length, Block };

    std::size_t m_metaInt;
    State m_state = State::Audio;
    std::size_t m_audioLeft;  // audio bytes until the next length byte
    std::size_t m_blockLeft = 0;
    std::string m_block;
};

}  // namespace audio::net
