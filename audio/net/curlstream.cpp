#include "audio/net/curlstream.h"

#include <algorithm>

#include "audio/net/asciitext.h"

namespace audio::net {

namespace {

using namespace std::chrono_literals;

// A live stream sends without pause; once nothing has come for this long the server is
// gone (TCP retransmission back-off stays below it), and ending the stream lets the
// player's watchdog reconnect instead of waiting on a dead socket.
constexpr auto kStallTimeout = 10s;
// Less than this within kStallTimeout is a stall too: a server trickling a byte now and then
// would otherwise keep a stream that plays nothing alive for ever. Even an 8 kbps stream
// sends ten times as much in that time.
constexpr std::size_t kStallBytes = 1024;
// Real answers carry a few hundred bytes of headers; more than this is a hostile peer.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// curl_multi_poll's wait while the headers are not in yet; close() wakes it earlier.
constexpr auto kHeaderPollInterval = 1000ms;

constexpr char kAbandoned[] = "opening abandoned";

// Header lines arrive with their CRLF.
constexpr std::string_view kLineBlanks = " \t\r\n";

bool isStatusLine(std::string_view line) {
    const std::string head = lowered(line.substr(0, 5));
    return head.starts_with("http/") || head.starts_with("icy ");
}

}  // namespace

CurlStream::CurlStream(const Request& request)
    : m_buffer(request.bufferBytes), m_readTags(request.readTags),
      m_metadataArrived(request.metadataArrived) {}

CurlStream::~CurlStream() {
    close();
}

std::unique_ptr<CurlStream> CurlStream::start(const Request& request, Clock::time_point deadline,
                                              std::string* error) {
    if (request.cancel && request.cancel->cancelled()) {
        *error = kAbandoned;
        return nullptr;
    }
    std::unique_ptr<CurlStream> stream(new CurlStream(request));
    if (!stream->configure(request, deadline)) {
        *error = "cannot set up the network library";
        return nullptr;
    }
    stream->touch();
    stream->m_thread = std::thread([s = stream.get()] { s->run(); });
    // close() ends the watch before the stream goes, so the raw pointer holds.
    if (request.cancel)
        stream->m_cancelWatch = request.cancel->watch([s = stream.get()] { s->interrupt(); });

    std::unique_lock lock(stream->m_stateMutex);
    const bool answered = stream->m_stateChanged.wait_until(lock, deadline, [&] {
        return stream->m_headersFinal || stream->m_done || stream->m_closing;
    });
    // Success is decided by the answer alone: the connection may already be over again.
    if (answered && !stream->m_closing && stream->m_headersFinal && stream->m_status >= 200 &&
        stream->m_status < 300)
        return stream;
    *error = !answered                 ? "no answer in time"
             : stream->m_closing       ? kAbandoned
             : stream->m_error.empty() ? "connection closed before an answer"
                                       : stream->m_error;
    lock.unlock();
    stream->close();
    return nullptr;
}

bool CurlStream::configure(const Request& request, Clock::time_point deadline) {
    m_multi.reset(curl_multi_init());
    m_easy.reset(curl_easy_init());
    if (!m_multi || !m_easy) return false;

    curl_slist* headers = curl_slist_append(nullptr, "Icy-MetaData: 1");
    m_requestHeaders.reset(headers);
    // SHOUTcast v1 servers answer with this status line instead of HTTP/1.x.
    m_okAliases.reset(curl_slist_append(nullptr, "ICY 200 OK"));
    if (!m_requestHeaders || !m_okAliases) return false;

    const auto connectMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    CURL* e = m_easy.get();
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 5L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(connectMs, 1)));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTPHEADER, m_requestHeaders.get());
    set(CURLOPT_HTTP200ALIASES, m_okAliases.get());
    set(CURLOPT_ERRORBUFFER, m_curlError);
    set(CURLOPT_HEADERFUNCTION, &CurlStream::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &CurlStream::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_XFERINFOFUNCTION, &CurlStream::onProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    set(CURLOPT_NOPROGRESS, 0L);
    if (!request.userAgent.empty()) set(CURLOPT_USERAGENT, request.userAgent.c_str());
    if (!request.proxy.address.empty()) {
        set(CURLOPT_PROXY, request.proxy.address.c_str());
        // A CONNECT answer of the proxy is not the stream's answer.
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (request.proxy.hasCredentials) {
            set(CURLOPT_PROXYUSERNAME, request.proxy.login.c_str());
            set(CURLOPT_PROXYPASSWORD, request.proxy.password.c_str());
        }
    } else {
        // An empty text switches off proxies from the environment too: the listener's
        // setting is the only one.
        set(CURLOPT_PROXY, "");
    }
    return ok && curl_multi_add_handle(m_multi.get(), e) == CURLM_OK;
}

void CurlStream::touch() {
    m_sinceActivity = 0;
    m_lastActivity = Clock::now().time_since_epoch().count();
}

void CurlStream::received(std::size_t bytes) {
    m_sinceActivity += bytes;
    if (m_sinceActivity >= kStallBytes) touch();
}

void CurlStream::run() {
    CURLcode result = CURLE_OK;
    bool stalled = false;
    int running = 1;
    while (!m_closing) {
        if (curl_multi_perform(m_multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) result = message->data.result;
        }
        if (running == 0) break;

        std::chrono::milliseconds wait = kHeaderPollInterval;
        if (m_headersFinal) {
            const auto last = Clock::time_point(Clock::duration(m_lastActivity.load()));
            const auto left = last + kStallTimeout - Clock::now();
            if (left <= Clock::duration::zero()) {
                stalled = true;
                break;
            }
            wait = std::chrono::ceil<std::chrono::milliseconds>(left);
        }
        curl_multi_poll(m_multi.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
    if (stalled) {
        std::lock_guard lock(m_stateMutex);
        if (m_error.empty()) m_error = "the server stopped sending";
    }
    finishTransfer(result);
}

void CurlStream::finishTransfer(CURLcode result) {
    {
        std::lock_guard lock(m_stateMutex);
        if (m_error.empty() && result != CURLE_OK && !m_closing) {
            m_error = m_curlError[0] != '\0' ? std::string(m_curlError)
                                             : std::string(curl_easy_strerror(result));
        }
        m_done = true;
    }
    // A stalled or failed transfer hangs up now; the server need not wait for close().
    curl_multi_remove_handle(m_multi.get(), m_easy.get());
    m_buffer.finish();
    m_stateChanged.notify_all();
}

void CurlStream::failOpen(std::string why) {
    std::lock_guard lock(m_stateMutex);
    if (m_error.empty()) m_error = std::move(why);
}

std::size_t CurlStream::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t total = size * count;
    auto* stream = static_cast<CurlStream*>(self);
    stream->received(total);
    return stream->headerLine(std::string_view(data, total)) ? total : 0;
}

bool CurlStream::headerLine(std::string_view line) {
    // Trailers of a chunked body and anything after the final answer are not its headers.
    if (m_headersFinal) return true;
    if (isStatusLine(line)) {
        m_pendingHeaders.clear();
        m_pendingHeaderBytes = 0;
        return true;
    }
    m_pendingHeaderBytes += line.size();
    if (m_pendingHeaderBytes > kMaxHeaderBytes) {
        failOpen("response headers too large");
        return false;
    }
    line = trimmed(line, kLineBlanks);
    if (!line.empty()) {
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            m_pendingHeaders.try_emplace(lowered(trimmed(line.substr(0, colon), kLineBlanks)),
                                         std::string(trimmed(line.substr(colon + 1), kLineBlanks)));
        }
        return true;
    }

    // The blank line ends one answer's headers.
    long status = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return true;
    if (status >= 300 && status < 400 && m_pendingHeaders.contains("location")) return true;

    char* effective = nullptr;
    curl_easy_getinfo(m_easy.get(), CURLINFO_EFFECTIVE_URL, &effective);
    m_splitter = IcySplitter(parseMetaInt(m_pendingHeaders["icy-metaint"]));
    {
        std::lock_guard lock(m_stateMutex);
        m_headers = std::move(m_pendingHeaders);
        m_status = status;
        m_effectiveUrl = effective != nullptr ? effective : "";
        if (status < 200 || status >= 300) m_error = "HTTP status " + std::to_string(status);
        m_headersFinal = true;
    }
    // The stall rule watches the body from here.
    touch();
    m_stateChanged.notify_all();
    return status >= 200 && status < 300;
}

std::size_t CurlStream::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t total = size * count;
    auto* stream = static_cast<CurlStream*>(self);
    stream->received(total);
    const auto fed = Clock::now();
    const bool ok =
        stream->m_splitter.feed(reinterpret_cast<const std::uint8_t*>(data), total, *stream);
    // Time spent waiting for the reader to make room is no stall of the server: the stall
    // clock skips it.
    stream->m_lastActivity += (Clock::now() - fed).count();
    return ok ? total : 0;
}

int CurlStream::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CurlStream*>(self)->m_closing ? 1 : 0;
}

bool CurlStream::audio(const std::uint8_t* data, std::size_t size) {
    if (!m_tagsChosen) {
        m_tagsChosen = true;
        if (m_readTags)
            m_tags = tagScannerFor(header("content-type"),
                                   std::string_view(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 4)));
    }
    if (!m_tags) return m_buffer.writeAudio(data, size);
    return passWithTags(
        *m_tags, data, size, m_found,
        [this](const std::uint8_t* bytes, std::size_t count) { return m_buffer.writeAudio(bytes, count); },
        [this](std::string block) { return metadata(std::move(block)); });
}

bool CurlStream::metadata(std::string block) {
    if (m_metadataArrived) m_metadataArrived(block);
    return m_buffer.writeMetadata(std::move(block));
}

ReadResult CurlStream::read(std::uint8_t* dst, std::size_t capacity,
                            std::chrono::milliseconds wait) {
    return m_buffer.read(dst, capacity, wait);
}

std::string CurlStream::header(const std::string& lowerName) const {
    std::lock_guard lock(m_stateMutex);
    const auto it = m_headers.find(lowerName);
    return it != m_headers.end() ? it->second : std::string();
}

std::string CurlStream::effectiveUrl() const {
    std::lock_guard lock(m_stateMutex);
    return m_effectiveUrl;
}

void CurlStream::interrupt() {
    m_closing = true;
    m_buffer.close();
    {
        // Taken so the opener, between its check and its wait, cannot miss the wake-up.
        std::lock_guard lock(m_stateMutex);
    }
    m_stateChanged.notify_all();
}

void CurlStream::close() {
    std::lock_guard lock(m_closeMutex);
    m_cancelWatch.end();
    m_closing = true;
    m_buffer.close();
    if (m_multi) curl_multi_wakeup(m_multi.get());
    if (m_thread.joinable()) m_thread.join();
    // The connection goes now, not when the object goes: the server sees the listener leave.
    // (Removing a handle that the network thread removed already is allowed.)
    if (m_multi && m_easy) curl_multi_remove_handle(m_multi.get(), m_easy.get());
    m_easy.reset();
    m_multi.reset();
}

}  // namespace audio::net
