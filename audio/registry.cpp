/*
 * Keeps every handle in one table tagged by its kind, plus three maps from a stream handle to the
 * handles of that stream's effects, syncs and encoders. A part's handle is recorded under its
 * stream only when the table issued one, so a full table leaves no stray entry. Removing a stream
 * frees its handle first and then every part listed under it. Effect and encoder entries hold
 * their stream weakly, so they do not keep a removed stream alive.
 */
#include "audio/registry.h"

#include <algorithm>

namespace audio {

Handle Registry::addStream(std::shared_ptr<Stream> stream) {
    return m_table.add(HandleKind::Stream, std::move(stream));
}

std::shared_ptr<Stream> Registry::stream(Handle h) const {
    return m_table.get<Stream>(h, HandleKind::Stream);
}

std::vector<Handle> Registry::streams() const { return m_table.handles(HandleKind::Stream); }

std::shared_ptr<Stream> Registry::removeStream(Handle h) {
    auto s = std::static_pointer_cast<Stream>(m_table.remove(h, HandleKind::Stream));
    if (!s) return nullptr;
    // Runs only once the stream handle was really removed; a wrong handle leaves the part lists
    // untouched.
    for (Handle fx : m_fxOf[h]) m_table.remove(fx, HandleKind::Fx);
    for (Handle sync : m_syncsOf[h]) m_table.remove(sync, HandleKind::Sync);
    for (Handle enc : m_encodersOf[h]) m_table.remove(enc, HandleKind::Encoder);
    m_fxOf.erase(h);
    m_syncsOf.erase(h);
    m_encodersOf.erase(h);
    return s;
}

Handle Registry::addFx(Handle stream, const std::shared_ptr<Stream>& s, int band) {
    auto entry = std::make_shared<FxEntry>();
    entry->stream = s;
    entry->band = band;
    const Handle fx = m_table.add(HandleKind::Fx, entry);
    // A handle of 0 means the table is full, so nothing is recorded under the stream.
    if (fx != 0) m_fxOf[stream].push_back(fx);
    return fx;
}

Handle Registry::addSync(Handle stream, const std::shared_ptr<Stream>& s) {
    const Handle sync = m_table.add(HandleKind::Sync, s);
    if (sync != 0) m_syncsOf[stream].push_back(sync);
    return sync;
}

Handle Registry::addEncoder(Handle stream, const std::shared_ptr<Stream>& s,
                            std::shared_ptr<encode::Encoder> encoder) {
    auto entry = std::make_shared<EncoderEntry>();
    entry->stream = s;
    entry->encoder = std::move(encoder);
    const Handle handle = m_table.add(HandleKind::Encoder, entry);
    if (handle != 0) m_encodersOf[stream].push_back(handle);
    return handle;
}

bool Registry::fx(Handle fx, std::shared_ptr<Stream>* stream, int* band) const {
    auto entry = m_table.get<FxEntry>(fx, HandleKind::Fx);
    if (!entry) return false;
    *stream = entry->stream.lock();
    *band = entry->band;
    // The entry can outlive its stream; a stream that has expired gives false, with band still
    // written.
    return *stream != nullptr;
}

std::shared_ptr<encode::Encoder> Registry::encoder(Handle h) const {
    auto entry = m_table.get<EncoderEntry>(h, HandleKind::Encoder);
    return entry ? entry->encoder : nullptr;
}

std::vector<std::shared_ptr<encode::Encoder>> Registry::encoders(Handle h) const {
    // First tries `h` as an encoder handle. If it is not one, `h` is treated as a stream and every
    // encoder listed under it is collected.
    if (auto single = encoder(h)) return {single};
    std::vector<std::shared_ptr<encode::Encoder>> all;
    const auto of = m_encodersOf.find(h);
    if (of == m_encodersOf.end()) return all;
    for (Handle e : of->second)
        if (auto one = encoder(e)) all.push_back(std::move(one));
    return all;
}

std::optional<std::vector<Registry::EncoderOf>> Registry::removeEncoders(Handle h) {
    std::vector<EncoderOf> removed;
    // A live stream handle removes every encoder listed under it, and the stream's list is
    // dropped. A handle that is not a stream falls through to the single-encoder case.
    if (auto s = stream(h)) {
        for (Handle e : m_encodersOf[h]) {
            auto entry = std::static_pointer_cast<EncoderEntry>(m_table.remove(e, HandleKind::Encoder));
            if (entry) removed.push_back({entry->encoder, s});
        }
        m_encodersOf.erase(h);
        return removed;
    }
    auto entry = std::static_pointer_cast<EncoderEntry>(m_table.remove(h, HandleKind::Encoder));
    if (!entry) return std::nullopt;
    // The owner can be gone. If it still lives, `h` is taken out of that stream's list so later
    // stream-wide calls do not meet it.
    auto owner = entry->stream.lock();
    if (owner) {
        auto& list = m_encodersOf[owner->handle()];
        list.erase(std::remove(list.begin(), list.end(), h), list.end());
    }
    removed.push_back({entry->encoder, owner});
    return removed;
}

}  // namespace audio
