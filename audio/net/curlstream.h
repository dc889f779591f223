#pragma once
// One HTTP(S) transfer run by libcurl on a thread of its own, feeding a StreamBuffer.
//
// Threads: start() runs on the opener's thread and waits for the final response headers.
// The network thread (run) drives a curl multi handle; libcurl calls onHeader and onBody on
// it. close() may come from any thread: it closes the buffer (which releases a write
// waiting for room), wakes curl_multi_poll, joins the network thread and frees the curl
// handles, which closes the connection. A cancellation of the request calls interrupt() on
// the cancelling thread: it wakes the opener and the reader and leaves the rest to close().
// m_stateMutex guards m_headers, m_pendingHeaders' hand-over, m_status, m_effectiveUrl and
// m_error; m_headersFinal, m_done, m_closing and m_lastActivity are atomics so the network
// thread can read them without the lock. The splitter, the tag scanner, m_pendingHeaders and
// m_sinceActivity belong to the network thread alone.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/net/httpstream.h"
#include "audio/net/icysplitter.h"
#include "audio/net/proxysettings.h"
#include "audio/net/streambuffer.h"
#include "audio/net/streamtags.h"

namespace audio::net {

class CurlStream final : public HttpStream, private IcySink {
public:
    using Clock = std::chrono::steady_clock;

    struct Request {
        std::string url;
        std::string userAgent;
        ProxySettings proxy;
        std::size_t bufferBytes = 0;
        std::function<void(const std::string& block)> metadataArrived;
        std::shared_ptr<Cancellation> cancel;
        // Titles inside the body (Ogg and FLAC comment headers, timed ID3) become metadata
        // blocks; off where the caller reads them itself.
        bool readTags = true;
    };

    // Connects and waits until the final answer's headers are in (redirects followed) or
    // `deadline` passes. A status other than 2xx is a failure.
    static std::unique_ptr<CurlStream> start(const Request& request, Clock::time_point deadline,
                                             std::string* error);
    ~CurlStream() override;

    ReadResult read(std::uint8_t* dst, std::size_t capacity,
                    std::chrono::milliseconds wait) override;
    std::size_t buffered() const override { return m_buffer.buffered(); }
    std::size_t capacity() const override { return m_buffer.capacity(); }
    bool connectionEnded() const override { return m_done; }
    std::string header(const std::string& lowerName) const override;
    void close() override;

    // The address that finally answered, after redirects.
    std::string effectiveUrl() const;
    std::size_t peek(std::uint8_t* dst, std::size_t size, Clock::time_point deadline) {
        return m_buffer.peek(dst, size, deadline);
    }

private:
    struct CurlDeleter {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    struct MultiDeleter {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    struct ListDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

    explicit CurlStream(const Request& request);
    bool configure(const Request& request, Clock::time_point deadline);
    void run();
    void finishTransfer(CURLcode result);
    void failOpen(std::string why);
    void interrupt();

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    bool headerLine(std::string_view line);
    // Marks the server as sending now.
    void touch();
    // Counts bytes from the server; enough of them since the last mark make a new one.
    void received(std::size_t bytes);

    bool audio(const std::uint8_t* data, std::size_t size) override;
    bool metadata(std::string block) override;

    StreamBuffer m_buffer;
    // The lists outlive the handles that point to them; close() frees the handles.
    std::unique_ptr<curl_slist, ListDeleter> m_requestHeaders;
    std::unique_ptr<curl_slist, ListDeleter> m_okAliases;
    std::unique_ptr<CURLM, MultiDeleter> m_multi;
    std::unique_ptr<CURL, CurlDeleter> m_easy;
    char m_curlError[CURL_ERROR_SIZE] = {};
    std::thread m_thread;
    std::mutex m_closeMutex;  // serialises close() callers around the join
    Cancellation::Watch m_cancelWatch;  // set by start(); ended in close(), under m_closeMutex

    // Network thread only.
    IcySplitter m_splitter;
    const bool m_readTags;
    bool m_tagsChosen = false;  // the scanner is chosen at the first body bytes
    std::unique_ptr<TagScanner> m_tags;
    std::vector<FoundTag> m_found;
    const std::function<void(const std::string& block)> m_metadataArrived;
    std::map<std::string, std::string> m_pendingHeaders;
    std::size_t m_pendingHeaderBytes = 0;
    std::size_t m_sinceActivity = 0;  // bytes since m_lastActivity was set

    mutable std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    std::map<std::string, std::string> m_headers;
    long m_status = 0;
    std::string m_effectiveUrl;
    std::string m_error;

    std::atomic<bool> m_headersFinal{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_closing{false};
    std::atomic<Clock::rep> m_lastActivity{0};
};

}  // namespace audio::net
