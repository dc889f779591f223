/*
 * Runs a loopback HTTP server for tests in which each accepted connection gets its own thread that
 * reads the request head, records it and runs the handler registered for its path. Shutdown has to
 * reach every thread wherever it blocks. Socket waits poll a self-pipe next to their own
 * descriptor, and pauses wait on a condition variable, so stop() sets one flag, shuts the open
 * sockets, notifies and writes the pipe, then joins. DeadPort fills a zero-backlog listen queue so
 * later connects hang. The free functions build the deterministic audio pattern, response heads,
 * ICY bodies and ready-made handlers that drive a Connection.
 */
#include "tests/audio/net/hostileserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "audio/net/asciitext.h"

namespace hostile {

namespace {

// A request head larger than this is not one our client sends.
constexpr std::size_t kMaxRequestHead = 64 * 1024;

std::string pathOf(std::string_view target) {
    if (const auto scheme = target.find("://"); scheme != std::string_view::npos) {
        const auto slash = target.find('/', scheme + 3);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    return std::string(target.substr(0, target.find('?')));
}

}  // namespace

// Loops until every byte is out, waiting for writability or stop before each try. MSG_NOSIGNAL
// keeps a vanished peer from raising SIGPIPE, and MSG_DONTWAIT keeps the call from blocking past
// the poll. Once the wake pipe is written, this returns false.
bool Connection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (!m_server.waitFor(m_fd, POLLOUT, -1)) return false;
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool Connection::sendPaced(std::string_view bytes, std::size_t burst, std::size_t step,
                           std::chrono::milliseconds interval) {
    // Deadlines advance from a fixed start through sleep_until, so time spent sending does not add
    // drift. With 10000 bytes, burst 4000, step 1000 and 100 ms, six 1000-byte sends follow at 100
    // to 600 ms. A burst larger than the data sends it all here.
    std::size_t sent = std::min(burst, bytes.size());
    if (!send(bytes.substr(0, sent))) return false;
    auto next = std::chrono::steady_clock::now();
    while (sent < bytes.size()) {
        next += interval;
        // The sleep itself does not watch for stop; a stop during it is seen by the next send
        // through the wake pipe.
        std::this_thread::sleep_until(next);
        const std::size_t n = std::min(step, bytes.size() - sent);
        if (!send(bytes.substr(sent, n))) return false;
        sent += n;
    }
    return true;
}

// True only when the whole duration passes. False as soon as stop() sets the flag and notifies,
// because wait_for returns the predicate's value.
bool Connection::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_server.m_mutex);
    return !m_server.m_stopped.wait_for(lock, duration, [&] { return m_server.m_stopping; });
}

// Reads and discards whatever the peer sends, so its close (recv of 0) or a hard error is noticed;
// stop ends the wait through waitFor.
void Connection::hold() {
    char sink[4096];
    while (m_server.waitFor(m_fd, POLLIN, -1)) {
        const ssize_t n = ::recv(m_fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
}

HostileServer::~HostileServer() {
    stop();
}

// A second registration for the same path replaces the first. The lock is needed because
// connection threads look handlers up.
void HostileServer::on(const std::string& path, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[path] = std::move(handler);
}

bool HostileServer::start() {
    int wake[2];
    // The pipe comes first, because every waitFor polls its read end.
    if (::pipe2(wake, O_CLOEXEC) != 0) return false;
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];

    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free one, which getsockname reads back. On failure, the
    // descriptors opened so far are left for stop() to close.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 16) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    // The accept thread starts only after m_port is set, so url() is right as soon as start()
    // returns.
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void HostileServer::stop() {
    {
        std::lock_guard lock(m_mutex);
        // Repeated calls, including the destructor's, return here.
        if (m_stopping) return;
        m_stopping = true;
        // Unblocks connections waiting in a send that the peer no longer reads.
        for (const int fd : m_openFds) ::shutdown(fd, SHUT_RDWR);
    }
    m_stopped.notify_all();
    // The pipe is never drained: once written, every poll on it returns at once.
    const char byte = 0;
    if (m_wakeWrite >= 0) {
        [[maybe_unused]] const auto written = ::write(m_wakeWrite, &byte, 1);
    }
    // The accept thread is joined before m_threads is taken, and acceptLoop checks m_stopping
    // under the same lock, so no connection thread can be added after the swap.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    std::list<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
    // Joined outside the lock, because each finishing serve() takes m_mutex to drop its
    // descriptor; joining while holding it would deadlock.
    for (auto& thread : threads) thread.join();
    // Closed only after every thread is joined, since those threads poll m_wakeRead.
    for (const int fd : {m_listenFd, m_wakeRead, m_wakeWrite}) {
        if (fd >= 0) ::close(fd);
    }
    m_listenFd = m_wakeRead = m_wakeWrite = -1;
}

std::string HostileServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

// Returns a copy, so the caller can read it while connection threads keep appending.
std::vector<Request> HostileServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t HostileServer::openConnections() const {
    std::lock_guard lock(m_mutex);
    return m_openFds.size();
}

bool HostileServer::stopping() const {
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

bool HostileServer::waitFor(int fd, short events, int timeoutMs) const {
    pollfd fds[2] = {{fd, events, 0}, {m_wakeRead, POLLIN, 0}};
    for (;;) {
        // EINTR restarts the poll with the full timeout. A timeout, an error or any event on the
        // pipe gives false, even when fd is ready too. POLLHUP or POLLERR on fd still gives true,
        // and the following recv or send reports the failure.
        const int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || fds[1].revents != 0) return false;
        return true;
    }
}

void HostileServer::acceptLoop() {
    while (waitFor(m_listenFd, POLLIN, -1)) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(m_mutex);
        // Checked under the lock stop() uses, so a connection accepted as stop begins is closed
        // instead of getting a thread nobody would join.
        if (m_stopping) {
            ::close(fd);
            return;
        }
        // Registered before its thread exists, so stop() can shut it down from the first moment.
        m_openFds.push_back(fd);
        m_threads.emplace_back([this, fd] { serve(fd); });
    }
}

bool HostileServer::readRequest(int fd, Request* request) {
    std::string data;
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos) {
        // The size is checked before each read, so a head can reach the limit plus one buffer
        // before failing. A peer that closes, or a stop, also ends the read with false.
        if (data.size() > kMaxRequestHead || !waitFor(fd, POLLIN, -1)) return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    // Bytes after the blank line, such as a body, are read but ignored.
    const std::string_view headText(data.data(), data.find("\r\n\r\n"));
    std::size_t lineStart = 0;
    bool first = true;
    // Using <= parses a last line that has no trailing CRLF. For "GET / HTTP/1.1\r\nHost: a", the
    // lines are "GET / HTTP/1.1" and "Host: a". An empty head yields one empty request line, which
    // fails the two-space test.
    while (lineStart <= headText.size()) {
        auto lineEnd = headText.find("\r\n", lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = headText.size();
        const auto line = headText.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first) {
            first = false;
            const auto space1 = line.find(' ');
            const auto space2 = line.find(' ', space1 + 1);
            // The request line needs two spaces: "GET /x HTTP/1.1" gives method "GET" and target
            // "/x".
            if (space1 == std::string_view::npos || space2 == std::string_view::npos) return false;
            request->method = std::string(line.substr(0, space1));
            request->target = std::string(line.substr(space1 + 1, space2 - space1 - 1));
            request->path = pathOf(request->target);
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // Lines without a colon are skipped. Names are trimmed and lower-cased, and for a repeated
        // name emplace keeps the first value.
        request->headers.emplace(audio::net::lowered(audio::net::trimmed(line.substr(0, colon))),
                                 std::string(audio::net::trimmed(line.substr(colon + 1))));
    }
    return true;
}

// The request is recorded before its handler runs, so requests() shows it even while the handler
// stalls. A head that fails to parse is never recorded.
void HostileServer::serve(int fd) {
    Connection connection(*this, fd);
    if (readRequest(fd, &connection.m_request)) {
        Handler handler = notFound();
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(connection.m_request);
            if (const auto it = m_handlers.find(connection.m_request.path); it != m_handlers.end())
                handler = it->second;
        }
        // The handler is copied under the lock but run outside it, so a long handler blocks
        // neither other connections nor on().
        handler(connection);
    }
    // The descriptor is removed and closed under the lock, so stop()'s shutdown loop never touches
    // a closed descriptor number.
    std::lock_guard lock(m_mutex);
    m_openFds.remove(fd);
    ::close(fd);
}

DeadPort::~DeadPort() {
    for (const int fd : m_fillers) ::close(fd);
    if (m_listenFd >= 0) ::close(m_listenFd);
}

// The socket listens with backlog 0 and is never accepted. Each filler is pushed before its
// connect, so the destructor closes it even when start() fails.
bool DeadPort::start() {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 0) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    // A backlog of 0 still queues a connection or two; fill the queue until an attempt
    // hangs (bounded: a few tries suffice on Linux).
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return false;
        m_fillers.push_back(fd);
        // A filler that connects at once took a queue slot; the next attempt tries again.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
        if (errno != EINPROGRESS) return false;
        pollfd pending{fd, POLLOUT, 0};
        // A connect still pending after 200 ms means the queue is full, so the port now looks
        // dead. If all eight attempts complete, or one fails outright, start() returns false.
        if (::poll(&pending, 1, 200) == 0) return true;  // this one hangs: the queue is full
    }
    return false;
}

std::string DeadPort::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::uint8_t audioByte(std::size_t position) {
    // A pattern that does not repeat with any short period, so shifted data is caught.
    return static_cast<std::uint8_t>((position * 7 + position / 251) & 0xFF);
}

// Because of the offset, audioBytes(0, n) + audioBytes(n, m) equals audioBytes(0, n + m), so
// chunked senders produce one continuous stream.
std::string audioBytes(std::size_t offset, std::size_t count) {
    std::string out(count, '\0');
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(audioByte(offset + i));
    return out;
}

std::string head(std::string_view statusLine,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> headers) {
    std::string out(statusLine);
    out += "\r\n";
    // Values go out verbatim; an empty list gives just the status line and the blank line.
    for (const auto& [name, value] : headers) {
        out.append(name).append(": ").append(value).append("\r\n");
    }
    return out + "\r\n";
}

std::string icyBlock(std::string_view text) {
    // Rounds up to 16-byte units, and one length byte holds the count, which limits text to 255 *
    // 16 = 4080 bytes. A 17-byte text gives units 2, the byte 2, the text and 15 zeros: 33 bytes.
    const std::size_t units = (text.size() + 15) / 16;
    std::string out(1, static_cast<char>(units));
    out.append(text);
    out.append(units * 16 - text.size(), '\0');
    return out;
}

std::string icyBody(std::size_t metaInt, std::size_t audioLength,
                    const std::map<std::size_t, std::string>& blocks) {
    // With metaInt 0, there are no slots at all, only plain audio.
    if (metaInt == 0) return audioBytes(0, audioLength);
    std::string out;
    std::size_t written = 0;
    for (std::size_t slot = 1;; ++slot) {
        const std::size_t n = std::min(metaInt, audioLength - written);
        out += audioBytes(written, n);
        written += n;
        // A short last chunk ends the body without a slot. For metaInt 16, audio 40 and block 1
        // "A", the body is 16 audio bytes, a 17-byte block, 16 bytes, the empty block 0 and 8
        // bytes, 58 in all.
        if (n < metaInt) break;
        const auto block = blocks.find(slot);
        // When the audio ends exactly on a slot, that slot is written only if blocks names it. For
        // metaInt 16, audio 32 and no blocks, the body is 33 bytes.
        if (written == audioLength && block == blocks.end()) break;
        out += icyBlock(block != blocks.end() ? std::string_view(block->second) : "");
        if (written == audioLength) break;
    }
    return out;
}

Handler reply(std::string bytes) {
    // The send result is ignored; when the handler returns, serve() closes the socket.
    return [bytes = std::move(bytes)](Connection& c) { c.send(bytes); };
}

Handler replyAndHold(std::string bytes) {
    return [bytes = std::move(bytes)](Connection& c) {
        // Holds only after a complete send; a failed one ends at once.
        if (c.send(bytes)) c.hold();
    };
}

Handler replyInParts(std::vector<std::string> parts, std::chrono::milliseconds gap) {
    return [parts = std::move(parts), gap](Connection& c) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Each part after the first waits gap first; a stop or a vanished peer ends the
            // sequence early.
            if ((i > 0 && !c.pause(gap)) || !c.send(parts[i])) return;
        }
    };
}

Handler silence() {
    return [](Connection& c) { c.hold(); };
}

// The "Moved" reason phrase is used for every status. Content-Length 0 and Connection: close keep
// the client from waiting for a body.
Handler redirect(std::string location, int status) {
    return [location = std::move(location), status](Connection& c) {
        const std::string statusLine = "HTTP/1.1 " + std::to_string(status) + " Moved";
        c.send(head(statusLine,
                    {{"Location", location}, {"Content-Length", "0"}, {"Connection", "close"}}));
    };
}

Handler notFound() {
    return [](Connection& c) {
        // Content-Length 9 matches the nine bytes of "not found".
        c.send(head("HTTP/1.1 404 Not Found", {{"Content-Type", "text/html"},
                                               {"Content-Length", "9"},
                                               {"Connection", "close"}}) +
               "not found");
    };
}

Handler dripHeaders(std::chrono::milliseconds interval) {
    return [interval](Connection& c) {
        if (!c.send("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n")) return;
        // The blank line that ends the head is never sent. The loop runs until pause reports a
        // stop or a send fails, and i keeps each header name distinct.
        for (int i = 0; c.pause(interval); ++i) {
            if (!c.send("X-Drip-" + std::to_string(i) + ": x\r\n")) return;
        }
    };
}

Handler endlessAudio(std::string responseHead, std::size_t limit, std::atomic<std::size_t>* sent) {
    return [responseHead = std::move(responseHead), limit, sent](Connection& c) {
        if (!c.send(responseHead)) return;
        constexpr std::size_t kChunk = 4096;
        // The chunks line up as audioBytes(0, limit): a limit of 10000 goes out as 4096, 4096 and
        // 1808.
        for (std::size_t position = 0; position < limit; position += kChunk) {
            if (!c.send(audioBytes(position, std::min(kChunk, limit - position)))) return;
            // Counted after each successful send, so the count means handed to the kernel rather
            // than received, and it lags mid-chunk.
            if (sent != nullptr) *sent += std::min(kChunk, limit - position);
        }
    };
}

}  // namespace hostile
