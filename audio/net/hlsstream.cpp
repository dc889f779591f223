#include "audio/net/hlsstream.h"

#include <algorithm>

#include "audio/net/playlist.h"
#include "audio/net/songtags.h"

namespace audio::net {

namespace {

using namespace std::chrono_literals;

// A media playlist of a long programme lists thousands of segments; more than this is no
// playlist.
constexpr std::size_t kMaxPlaylistBytes = 1024 * 1024;
// Each transfer's own buffer: the segment is copied on into the stream's buffer at once.
constexpr std::size_t kTransferBytes = 64 * 1024;
// Opening a segment or re-reading the playlist; a server that takes longer is failing.
constexpr auto kTransferTimeout = 10s;
// A live stream starts this many segments before the end of its playlist, so that the next
// ones are there before they are needed (as HLS clients do).
constexpr std::size_t kLiveStartSegments = 3;
// Playlists that cannot be read in a row before the stream counts as ended.
constexpr int kMaxReloadFailures = 3;
// A live playlist that adds no segment for this many target durations (and at least
// kMinStall) belongs to a stream that stopped: ended, so the player's watchdog reconnects.
constexpr int kStallTargets = 3;
constexpr auto kMinStall = 10s;
// Read slices while copying a segment; closing is checked between them.
constexpr auto kReadSlice = 100ms;
// An ID3 tag at a segment's start is read up to this size; the rest of it is skipped.
constexpr std::size_t kMaxTagBytes = 64 * 1024;
constexpr std::size_t kTsPacket = 188;

// What the segments are, from their first bytes; `announced` when they do not tell.
std::string segmentType(std::string_view head, const std::string& announced) {
    if (const auto tag = id3v2Size(head)) head.remove_prefix(std::min(*tag, head.size()));
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(head[i]); };
    if (!head.empty() && byte(0) == 0x47 && (head.size() <= kTsPacket || byte(kTsPacket) == 0x47))
        return "video/mp2t";
    if (head.size() >= 2 && byte(0) == 0xFF && (byte(1) & 0xF6) == 0xF0) return "audio/aac";
    if (head.size() >= 2 && byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0) return "audio/mpeg";
    if (head.size() >= 8) {
        const std::string_view box = head.substr(4, 4);
        if (box == "ftyp" || box == "styp" || box == "moof") return "audio/mp4";
    }
    return announced;
}

}  // namespace

HlsStream::HlsStream(const CurlStream::Request& request)
    : m_transferRequest(request), m_metadataArrived(request.metadataArrived),
      m_buffer(request.bufferBytes), m_cancel(std::make_shared<Cancellation>()) {
    m_transferRequest.metadataArrived = nullptr;
    m_transferRequest.readTags = false;
    m_transferRequest.bufferBytes = kTransferBytes;
    m_transferRequest.cancel = m_cancel;
}

HlsStream::~HlsStream() {
    close();
}

std::unique_ptr<HlsStream> HlsStream::open(const CurlStream::Request& request, const std::string& url,
                                           const std::string& body, Clock::time_point deadline,
                                           std::string* error) {
    std::unique_ptr<HlsStream> stream(new HlsStream(request));
    // Cancelling the opening (the engine's release) ends this stream's transfers too. The
    // watch ends in close(), before the stream goes.
    if (request.cancel) {
        stream->m_outerWatch = request.cancel->watch([s = stream.get()] {
            s->m_closing = true;
            s->m_cancel->cancel();
            s->m_buffer.close();
        });
    }
    if (!stream->start(url, body, deadline, error)) {
        stream->close();
        return nullptr;
    }
    return stream;
}

bool HlsStream::start(const std::string& url, const std::string& body, Clock::time_point deadline,
                      std::string* error) {
    HlsPlaylist playlist = parseHlsPlaylist(body);
    m_playlistUrl = url;
    if (playlist.master) {
        const auto variant = chooseVariant(playlist.variants);
        const auto variantUrl = variant ? resolveStreamUrl(url, variant->uri) : std::nullopt;
        if (!variantUrl) {
            *error = "the HLS playlist names no stream we can open";
            return false;
        }
        const auto media = fetch(*variantUrl, deadline, error);
        if (!media) return false;
        playlist = parseHlsPlaylist(media->body);
        m_playlistUrl = media->url;
        if (playlist.master) {
            *error = "the HLS playlist leads to another list of variants";
            return false;
        }
    }
    if (playlist.encrypted || playlist.byteRanges) {
        *error = playlist.encrypted ? "encrypted HLS segments are not supported"
                                    : "HLS segments as byte ranges are not supported";
        return false;
    }
    m_targetDuration = playlist.targetDuration;
    m_ended = playlist.ended;
    takeSegments(playlist);
    if (m_queue.empty()) {
        *error = "the HLS playlist lists no segment";
        return false;
    }
    // A live stream joins near its end; a finished one plays from its start.
    if (!m_ended && m_queue.size() > kLiveStartSegments)
        m_queue.erase(m_queue.begin(), m_queue.end() - kLiveStartSegments);

    std::string head;
    if (!playlist.initUri.empty()) {
        const auto initUrl = resolveStreamUrl(m_playlistUrl, playlist.initUri);
        const auto init = initUrl ? fetch(*initUrl, deadline, error) : std::nullopt;
        if (!init) {
            if (!initUrl) *error = "the HLS initialisation section is no http or https address";
            return false;
        }
        head = init->body;
        m_buffer.writeAudio(reinterpret_cast<const std::uint8_t*>(init->body.data()), init->body.size());
    }
    m_first = startFirstSegment(deadline, error);
    if (!m_first) return false;
    if (head.empty()) {
        // Enough of the segment to see past an ID3 tag at its start and two TS packets.
        head.resize(10);
        head.resize(m_first->peek(reinterpret_cast<std::uint8_t*>(head.data()), head.size(), deadline));
        const std::size_t tag = id3v2Size(head).value_or(0);
        head.resize(std::min(tag, kMaxTagBytes) + kTsPacket + 1);
        head.resize(m_first->peek(reinterpret_cast<std::uint8_t*>(head.data()), head.size(), deadline));
    }
    m_contentType = segmentType(head, m_first->header("content-type"));
    m_packedAudio = m_contentType == "audio/aac" || m_contentType == "audio/mpeg";
    if (m_contentType == "video/mp2t") m_tags = makeTransportStreamTagScanner();
    m_thread = std::thread([this] { run(); });
    return true;
}

std::unique_ptr<CurlStream> HlsStream::startTransfer(const std::string& url, Clock::time_point deadline,
                                                     std::string* error) {
    CurlStream::Request request = m_transferRequest;
    request.url = url;
    return CurlStream::start(request, deadline, error);
}

std::optional<HlsStream::Fetched> HlsStream::fetch(const std::string& url, Clock::time_point deadline,
                                                   std::string* error) {
    auto transfer = startTransfer(url, deadline, error);
    if (!transfer) return std::nullopt;
    Fetched fetched{{}, transfer->effectiveUrl()};
    std::uint8_t chunk[16384];
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms || m_closing) {
            *error = m_closing ? "opening abandoned" : "the HLS playlist did not arrive in time";
            return std::nullopt;
        }
        const ReadResult part = transfer->read(chunk, sizeof chunk, std::min<std::chrono::milliseconds>(left, kReadSlice));
        fetched.body.append(reinterpret_cast<const char*>(chunk), part.bytes);
        if (fetched.body.size() > kMaxPlaylistBytes) {
            *error = "the HLS playlist is too large";
            return std::nullopt;
        }
        if (part.ended) break;
    }
    if (fetched.url.empty()) fetched.url = url;
    return fetched;
}

bool HlsStream::takeSegments(const HlsPlaylist& playlist) {
    bool added = false;
    for (const HlsSegment& segment : playlist.segments) {
        // Segments fetched already; a stream that fell behind its window goes on from the
        // oldest segment still listed.
        if (segment.sequence < m_nextSequence) continue;
        m_queue.push_back(segment);
        m_nextSequence = segment.sequence + 1;
        added = true;
    }
    return added;
}

std::unique_ptr<CurlStream> HlsStream::startFirstSegment(Clock::time_point deadline, std::string* error) {
    // A segment that has just left the server's window answers 404: the next one is tried.
    while (!m_queue.empty() && Clock::now() < deadline) {
        const auto url = resolveStreamUrl(m_playlistUrl, m_queue.front().uri);
        m_queue.pop_front();
        if (!url) continue;
        if (auto transfer = startTransfer(*url, deadline, error)) return transfer;
        if (m_closing) return nullptr;
    }
    if (error->empty()) *error = "no HLS segment could be opened";
    return nullptr;
}

bool HlsStream::waitUntil(Clock::time_point when) {
    std::unique_lock lock(m_wakeMutex);
    m_wake.wait_until(lock, when, [this] { return m_closing.load(); });
    return !m_closing;
}

void HlsStream::run() {
    std::unique_ptr<CurlStream> transfer = std::move(m_first);
    const auto target = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::max(m_targetDuration, 1.0)));
    const auto stallLimit = std::max<Clock::duration>(kStallTargets * target, kMinStall);
    auto lastReload = Clock::now();
    auto lastNew = lastReload;
    bool fresh = true;
    int failures = 0;
    while (!m_closing) {
        while (!m_closing && (transfer || !m_queue.empty())) {
            if (!transfer) {
                const HlsSegment segment = m_queue.front();
                m_queue.pop_front();
                const auto url = resolveStreamUrl(m_playlistUrl, segment.uri);
                // A segment that cannot be opened is skipped: a gap, as a live stream has to.
                std::string why;
                if (url) transfer = startTransfer(*url, Clock::now() + kTransferTimeout, &why);
                if (!transfer) continue;
            }
            const bool copied = copySegment(*transfer);
            transfer->close();
            transfer.reset();
            if (!copied) break;
        }
        if (m_closing) break;
        if (m_ended) {
            m_complete = true;
            break;
        }

        // A playlist that brought nothing new is asked again sooner.
        if (!waitUntil(lastReload + (fresh ? target : target / 2))) break;
        lastReload = Clock::now();
        std::string why;
        const auto reloaded = fetch(m_playlistUrl, lastReload + kTransferTimeout, &why);
        if (!reloaded) {
            if (++failures >= kMaxReloadFailures) break;
            continue;
        }
        failures = 0;
        const HlsPlaylist playlist = parseHlsPlaylist(reloaded->body);
        m_ended = playlist.ended;
        fresh = takeSegments(playlist);
        if (fresh) {
            lastNew = Clock::now();
        } else if (!m_ended && Clock::now() - lastNew > stallLimit) {
            break;
        }
    }
    m_done = true;
    m_buffer.finish();
}

bool HlsStream::copySegment(CurlStream& transfer) {
    // Packed audio segments begin with an ID3 tag (a timestamp, sometimes the title): it is
    // read and left out, so the decoder sees one unbroken audio stream.
    bool atStart = m_packedAudio;
    std::string head;
    std::size_t skip = 0;
    std::uint8_t chunk[16384];
    for (;;) {
        if (m_closing) return false;
        const ReadResult part = transfer.read(chunk, sizeof chunk, kReadSlice);
        const std::uint8_t* data = chunk;
        std::size_t size = part.bytes;
        if (atStart && size > 0) {
            head.append(reinterpret_cast<const char*>(data), size);
            size = 0;
            if (head.size() >= 10 || part.ended) {
                const auto tag = id3v2Size(head);
                if (!tag) {
                    atStart = false;
                } else if (head.size() >= std::min(*tag, kMaxTagBytes) || part.ended) {
                    const std::size_t kept = std::min({*tag, kMaxTagBytes, head.size()});
                    const SongTags tags = parseId3v2(std::string_view(head).substr(0, kept));
                    if (!tags.empty() && !writeBlock(streamTitleBlock(tags))) return false;
                    skip = *tag - kept;
                    head.erase(0, kept);
                    atStart = false;
                }
                if (!atStart) {
                    data = reinterpret_cast<const std::uint8_t*>(head.data());
                    size = head.size();
                }
            }
        }
        const std::size_t skipped = std::min(skip, size);
        skip -= skipped;
        if (size > skipped && !writeAudio(data + skipped, size - skipped)) return false;
        if (!atStart) head.clear();
        if (part.ended) return !m_closing;
    }
}

bool HlsStream::writeAudio(const std::uint8_t* data, std::size_t size) {
    if (!m_tags) return m_buffer.writeAudio(data, size);
    return passWithTags(
        *m_tags, data, size, m_found,
        [this](const std::uint8_t* bytes, std::size_t count) { return m_buffer.writeAudio(bytes, count); },
        [this](std::string block) { return writeBlock(std::move(block)); });
}

bool HlsStream::writeBlock(std::string block) {
    if (m_metadataArrived) m_metadataArrived(block);
    return m_buffer.writeMetadata(std::move(block));
}

ReadResult HlsStream::read(std::uint8_t* dst, std::size_t capacity, std::chrono::milliseconds wait) {
    return m_buffer.read(dst, capacity, wait);
}

std::string HlsStream::header(const std::string& lowerName) const {
    return lowerName == "content-type" ? m_contentType : std::string();
}

void HlsStream::close() {
    std::lock_guard lock(m_closeMutex);
    m_outerWatch.end();
    m_closing = true;
    m_cancel->cancel();
    m_buffer.close();
    {
        std::lock_guard wakeLock(m_wakeMutex);
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (m_first) m_first->close();
}

}  // namespace audio::net
