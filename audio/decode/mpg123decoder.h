#pragma once
// MP3 (MPEG 1, 2 and 2.5 audio) through libmpg123's feed interface: bytes are pushed in as
// the source gives them, so a stream joined mid-frame simply resyncs at the next header.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/decode/decoder.h"
#include "audio/decode/resampler.h"

struct mpg123_handle_struct;

namespace audio::decode {

class Mpg123Decoder final : public Decoder {
public:
    // `rewindSource` puts the source back to its first byte (files); null for streams.
    static std::unique_ptr<Mpg123Decoder> open(ReadFn read, std::function<bool()> rewindSource,
                                               std::string* error);
    ~Mpg123Decoder() override;

    Status decode(std::vector<float>& out, std::int64_t* packetPos) override;
    bool rewind() override;
    std::string codecName() const override { return "mp3"; }

private:
    Mpg123Decoder() = default;
    bool openFeed(std::string* error);

    struct HandleDeleter {
        void operator()(mpg123_handle_struct* h) const;
    };
    std::unique_ptr<mpg123_handle_struct, HandleDeleter> m_handle;
    ReadFn m_read;
    std::function<bool()> m_rewindSource;
    Resampler m_resampler;
    std::vector<std::uint8_t> m_input;
    long m_rate = 0;
    bool m_ended = false;
    int m_errorsInRow = 0;
};

}  // namespace audio::decode
