#pragma once
// An HTTP Live Streaming stream as one body: the media playlist's segments, fetched one after
// another through libcurl (the same proxy, user agent, TLS checks and time-outs as any
// stream) and joined into the audio byte buffer that the decoder reads. A live playlist is
// read again every target duration for the segments it adds. Titles travel as metadata
// blocks: the ID3 tag at the start of each packed audio segment (taken out of the audio)
// and the timed ID3 of transport stream segments.
//
// Threads: open() runs on the opener's thread; then a network thread of the stream's own
// fetches playlists and segments and fills the buffer; one reader (the decoder) calls read().
// close() may come from any thread: it cancels the transfer under way (through the stream's
// own cancellation), closes the buffer, wakes the wait for the next playlist and joins the
// thread. m_contentType is set before the thread starts and only read afterwards; m_wakeMutex
// guards the wait; m_done, m_complete and m_closing are atomics.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/net/cancellation.h"
#include "audio/net/curlstream.h"
#include "audio/net/hlsplaylist.h"
#include "audio/net/httpstream.h"
#include "audio/net/streambuffer.h"
#include "audio/net/streamtags.h"

namespace audio::net {

class HlsStream final : public HttpStream {
public:
    using Clock = CurlStream::Clock;

    // `body` is the playlist that `url` answered with (master or media). Reads the variant's
    // playlist and starts the first segment before `deadline`; null with `error` when that
    // fails or the stream is one we do not play (encrypted, byte ranges, no segments).
    static std::unique_ptr<HlsStream> open(const CurlStream::Request& request, const std::string& url,
                                           const std::string& body, Clock::time_point deadline,
                                           std::string* error);
    ~HlsStream() override;

    ReadResult read(std::uint8_t* dst, std::size_t capacity, std::chrono::milliseconds wait) override;
    std::size_t buffered() const override { return m_buffer.buffered(); }
    std::size_t capacity() const override { return m_buffer.capacity(); }
    // A finished playlist (#EXT-X-ENDLIST) ends with the last of its audio read, as a stream
    // ends at its end; a live one that stalls or fails ends at once, bytes left or not.
    bool connectionEnded() const override {
        return m_done && !(m_complete && m_buffer.buffered() > 0);
    }
    // "content-type": what the segments are (told from their first bytes, since servers
    // label them loosely); other headers are those of the first segment's answer.
    std::string header(const std::string& lowerName) const override;
    void close() override;

private:
    struct Fetched {
        std::string body;
        std::string url;  // the address that answered, after redirects
    };

    explicit HlsStream(const CurlStream::Request& request);
    bool start(const std::string& url, const std::string& body, Clock::time_point deadline,
               std::string* error);
    std::unique_ptr<CurlStream> startTransfer(const std::string& url, Clock::time_point deadline,
                                              std::string* error);
    // A whole small resource (a playlist, an initialisation section).
    std::optional<Fetched> fetch(const std::string& url, Clock::time_point deadline, std::string* error);
    // Queues the segments not fetched yet; true when there were any.
    bool takeSegments(const HlsPlaylist& playlist);
    std::unique_ptr<CurlStream> startFirstSegment(Clock::time_point deadline, std::string* error);
    void run();
    bool waitUntil(Clock::time_point when);
    // Copies one segment's body into the buffer; false once the stream is closing.
    bool copySegment(CurlStream& transfer);
    bool writeAudio(const std::uint8_t* data, std::size_t size);
    bool writeBlock(std::string block);

    CurlStream::Request m_transferRequest;  // every transfer: the stream's settings, no blocks
    std::function<void(const std::string& block)> m_metadataArrived;
    StreamBuffer m_buffer;
    std::shared_ptr<Cancellation> m_cancel;  // ends every transfer of this stream
    Cancellation::Watch m_outerWatch;        // the opener's cancellation reaches m_cancel
    std::thread m_thread;
    std::mutex m_closeMutex;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;

    // Network thread only (open() before the thread starts).
    std::string m_playlistUrl;
    double m_targetDuration = 0;
    bool m_ended = false;
    bool m_packedAudio = false;  // segments start with an ID3 tag that is no audio
    std::deque<HlsSegment> m_queue;
    std::uint64_t m_nextSequence = 0;
    std::unique_ptr<CurlStream> m_first;  // the first segment, started by open()
    std::unique_ptr<TagScanner> m_tags;
    std::vector<FoundTag> m_found;

    std::string m_contentType;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_complete{false};  // every segment of a finished playlist is in
    std::atomic<bool> m_closing{false};
};

}  // namespace audio::net
