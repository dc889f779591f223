#pragma once
// A small HTTP server for tests that need peers Icecast will not imitate: garbage bodies,
// odd ICY metadata, stalls, drops, redirect loops, playlists, proxies; and DeadPort, a host
// that never completes a connection. CMake target `hostile_server` (POSIX sockets, no Qt).
//
// Usage:
//   hostile::HostileServer server;
//   server.on("/stream", hostile::reply(hostile::head("ICY 200 OK", {{"icy-metaint", "16"}})
//                                       + hostile::icyBody(16, 64, {{1, "StreamTitle='A';"}})));
//   server.start();                    // 127.0.0.1, a free port, a thread of its own
//   open(server.url("/stream")) ...
//
// url() knows the port only after start(): register handlers that point at the server
// itself (redirects, playlists) after starting it.
//
// Each connection runs on a thread of its own: the server reads the request head, records
// it, and runs the handler registered for its path (query ignored; 404 for unknown paths).
// A proxy request ("GET http://host:port/path") is routed by its path as well, so the same
// server can play a CONNECT-less HTTP proxy. stop() (and the destructor) ends every
// connection at once, also one blocked in a send or a pause.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace hostile {

struct Request {
    std::string method;
    std::string target;  // as sent: "/path?query" or, through a proxy, "http://host/path"
    std::string path;    // the path alone
    std::map<std::string, std::string> headers;  // lower-case names
};

class HostileServer;

class Connection {
public:
    const Request& request() const { return m_request; }
    // Each returns false once the peer has gone or the server is stopping.
    bool send(std::string_view bytes);
    bool pause(std::chrono::milliseconds duration);
    // Sends the first `burst` bytes at once, as a stream server does for a new listener,
    // then `step` bytes every `interval` (real time for a constant bit rate).
    bool sendPaced(std::string_view bytes, std::size_t burst, std::size_t step,
                   std::chrono::milliseconds interval);
    // Stays connected and silent until the peer leaves or the server stops.
    void hold();

private:
    friend class HostileServer;
    Connection(HostileServer& server, int fd) : m_server(server), m_fd(fd) {}

    HostileServer& m_server;
    int m_fd;
    Request m_request;
};

using Handler = std::function<void(Connection&)>;

class HostileServer {
public:
    HostileServer() = default;
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    // Handlers may be added before or after start().
    void on(const std::string& path, Handler handler);
    bool start();
    void stop();

    std::uint16_t port() const { return m_port; }
    // "http://127.0.0.1:PORT" + path
    std::string url(std::string_view path) const;
    // Every request head received so far, in arrival order.
    std::vector<Request> requests() const;
    // Connections whose handler still runs (a handler ends when its peer leaves).
    std::size_t openConnections() const;

private:
    friend class Connection;

    void acceptLoop();
    void serve(int fd);
    bool readRequest(int fd, Request* request);
    bool stopping() const;
    // Waits for `fd` to become readable (or writable) or the server to stop.
    bool waitFor(int fd, short events, int timeoutMs) const;

    int m_listenFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::uint16_t m_port = 0;
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::map<std::string, Handler> m_handlers;
    std::vector<Request> m_requests;
    std::list<std::thread> m_threads;
    std::list<int> m_openFds;
};

// A port on 127.0.0.1 where connections never complete: the socket listens but never
// accepts, and its backlog is filled at start, so the kernel drops further connection
// attempts as an unreachable host would.
class DeadPort {
public:
    DeadPort() = default;
    ~DeadPort();
    DeadPort(const DeadPort&) = delete;
    DeadPort& operator=(const DeadPort&) = delete;

    bool start();
    std::uint16_t port() const { return m_port; }
    std::string url(std::string_view path) const;

private:
    int m_listenFd = -1;
    std::vector<int> m_fillers;
    std::uint16_t m_port = 0;
};

// Deterministic audio bytes: the byte at stream position p is audioByte(p).
std::uint8_t audioByte(std::size_t position);
std::string audioBytes(std::size_t offset, std::size_t count);

// A response head: the status line, "Name: value" lines, the blank line.
std::string head(std::string_view statusLine,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> headers);

// One ICY metadata slot: the length byte and the text padded with zeros to a multiple of
// 16 (an empty text gives the single byte 0). The text must fit in 4080 bytes.
std::string icyBlock(std::string_view text);

// An ICY body of `audioLength` pattern bytes with a metadata slot after every `metaInt`
// of them. `blocks` maps slot numbers (1: after the first metaInt bytes) to texts; other
// slots are empty. A slot at the very end is written only when `blocks` names it.
std::string icyBody(std::size_t metaInt, std::size_t audioLength,
                    const std::map<std::size_t, std::string>& blocks);

// Ready-made handlers.
Handler reply(std::string bytes);         // sends, then closes
Handler replyAndHold(std::string bytes);  // sends, then stays silent: a stalled server
Handler replyInParts(std::vector<std::string> parts, std::chrono::milliseconds gap);
Handler silence();  // accepts and never answers
Handler redirect(std::string location, int status = 302);
Handler notFound();
// Sends a header line now and then, never ending the head.
Handler dripHeaders(std::chrono::milliseconds interval);
// Sends `responseHead`, then pattern audio bytes (audioBytes from position 0) until the
// peer leaves, the server stops or `limit` bytes went out; counts them in `sent`.
Handler endlessAudio(std::string responseHead, std::size_t limit,
                     std::atomic<std::size_t>* sent = nullptr);

}  // namespace hostile
