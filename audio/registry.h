#pragma once
// The handles the engine gives out (streams, syncs, effects, encoders) and what belongs to
// each stream, so that freeing a stream frees the handles of its parts with it.
// Not thread-safe: the engine guards it with its API mutex.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "audio/encode/encoder.h"
#include "audio/engine.h"
#include "audio/handletable.h"
#include "audio/stream.h"

namespace audio {

class Registry {
public:
    // Each add returns 0 when the table is full.
    Handle addStream(std::shared_ptr<Stream> stream);
    // Null for a handle that is no live stream.
    std::shared_ptr<Stream> stream(Handle h) const;
    std::vector<Handle> streams() const;
    // Frees the stream's handle with those of its effects, syncs and encoders.
    std::shared_ptr<Stream> removeStream(Handle h);

    // `stream` is a registered stream handle and `s` its stream.
    Handle addFx(Handle stream, const std::shared_ptr<Stream>& s, int band);
    Handle addSync(Handle stream, const std::shared_ptr<Stream>& s);
    Handle addEncoder(Handle stream, const std::shared_ptr<Stream>& s,
                      std::shared_ptr<encode::Encoder> encoder);

    // The stream and band of an effect; false once either is gone.
    bool fx(Handle fx, std::shared_ptr<Stream>* stream, int* band) const;
    std::shared_ptr<encode::Encoder> encoder(Handle h) const;
    // The encoder `h`, or every encoder of the stream `h`.
    std::vector<std::shared_ptr<encode::Encoder>> encoders(Handle h) const;

    struct EncoderOf {
        std::shared_ptr<encode::Encoder> encoder;
        std::shared_ptr<Stream> stream;  // null once the stream has gone
    };
    // Frees one encoder's handle (`h` an encoder) or those of every encoder of a stream (`h` a
    // stream); nullopt when `h` is neither.
    std::optional<std::vector<EncoderOf>> removeEncoders(Handle h);

private:
    struct FxEntry {
        std::weak_ptr<Stream> stream;
        int band = 0;
    };
    struct EncoderEntry {
        std::weak_ptr<Stream> stream;
        std::shared_ptr<encode::Encoder> encoder;
    };

    HandleTable m_table;
    std::map<Handle, std::vector<Handle>> m_fxOf;
    std::map<Handle, std::vector<Handle>> m_syncsOf;
    std::map<Handle, std::vector<Handle>> m_encodersOf;
};

}  // namespace audio
