/*
 * Parses the icy-metaint header value and runs the state machine that splits an ICY body into
 * audio runs and metadata blocks for an IcySink. feed() keeps its place in the audio, length-byte
 * and block cycle between calls, so a length byte or block may span chunks that arrive separately.
 * A block reaches the sink only once its last byte has been collected.
 */
#include "audio/net/icysplitter.h"

#include <algorithm>
#include <charconv>

#include "audio/net/asciitext.h"

namespace audio::net {

namespace {

// The length byte counts units of this many bytes.
constexpr std::size_t kBlockUnit = 16;

}  // namespace

std::size_t parseMetaInt(std::string_view text) {
    text = trimmed(text);
    // Requiring a leading digit makes an empty value or one with a sign yield 0.
    if (text.empty() || text.front() < '0' || text.front() > '9') return 0;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text such as "8192kb" rejects the whole value instead of using its numeric prefix;
    // a value too big for 64 bits also ends here.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    if (value > kMaxMetaInt) return 0;
    return static_cast<std::size_t>(value);
}

bool IcySplitter::feed(const std::uint8_t* data, std::size_t size, IcySink& sink) {
    // With no metaint every byte is audio; an empty feed succeeds without calling the sink.
    if (m_metaInt == 0) return size == 0 || sink.audio(data, size);

    while (size > 0) {
        switch (m_state) {
            case State::Audio: {
                // Example: metaint 8192, 1000 audio bytes left and a 3000-byte chunk: 1000 go to
                // the sink, the state becomes Length, and the other 2000 are handled by later
                // turns of the loop.
                const std::size_t n = std::min(size, m_audioLeft);
                if (!sink.audio(data, n)) return false;
                data += n;
                size -= n;
                m_audioLeft -= n;
                if (m_audioLeft == 0) m_state = State::Length;
                break;
            }
            case State::Length:
                // A length byte of 2 means a 32-byte block. The next audio run is counted from
                // here, after any block, so a 0 byte starts it at once.
                m_blockLeft = std::size_t{*data} * kBlockUnit;
                ++data;
                --size;
                m_audioLeft = m_metaInt;
                if (m_blockLeft == 0) {
                    m_state = State::Audio;
                } else {
                    m_block.clear();
                    m_block.reserve(m_blockLeft);
                    m_state = State::Block;
                }
                break;
            case State::Block: {
                const std::size_t n = std::min(size, m_blockLeft);
                m_block.append(reinterpret_cast<const char*>(data), n);
                data += n;
                size -= n;
                m_blockLeft -= n;
                if (m_blockLeft == 0) {
                    m_state = State::Audio;
                    // The state is set back to Audio before the sink is called, so the cycle is
                    // already correct if it stops the transfer. The moved-from string is then
                    // reset so the next block starts from a known empty value.
                    if (!sink.metadata(std::move(m_block))) return false;
                    m_block = std::string();
                }
                break;
            }
        }
    }
    return true;
}

}  // namespace audio::net
