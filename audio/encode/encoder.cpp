// Threads: see encoder.h (output thread pushes, writer thread drains, reaper joins).
#include "audio/encode/encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <mutex>
#include <string_view>

#include "audio/encode/wavheader.h"
#include "audio/log.h"

extern char** environ;

namespace audio::encode {

namespace {

constexpr int kRate = 44100;
// Queue between the output and the program: 4 s, so a program that starts slowly or
// pauses loses nothing, while the memory stays small (700 KB).
constexpr std::size_t kQueueFrames = kRate * 4;
// The writer looks at the queue this often and writes what came meanwhile in one go: the
// queue holds 4 s, and fewer, larger writes wake neither the writer nor the program more
// than needed.
constexpr auto kWriterPoll = std::chrono::milliseconds(200);
// A program that takes no input for this long after its input was asked to close is given
// up on: its remaining audio is dropped and its input closed.
constexpr auto kStuckLimit = std::chrono::seconds(5);
// A program that has not ended this long after its input closed is killed.
constexpr auto kExitLimit = std::chrono::seconds(5);
constexpr std::size_t kWriteFrames = 4096;

// Joins writer threads whose programs have ended, so encodeStop never waits for them.
class Reaper {
public:
    static Reaper& instance() {
        static Reaper reaper;
        return reaper;
    }

    void adopt(std::shared_ptr<Encoder> encoder) {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
        m_encoders.push_back(std::move(encoder));
        m_wake.notify_all();
    }

    void poke() { m_wake.notify_all(); }

    void joinAll() {
        std::unique_lock lock(m_mutex);
        m_drained.wait(lock, [this] { return m_encoders.empty(); });
    }

    ~Reaper() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait_for(lock, std::chrono::milliseconds(500));
            for (auto it = m_encoders.begin(); it != m_encoders.end();) {
                if ((*it)->finished()) {
                    std::shared_ptr<Encoder> done = std::move(*it);
                    it = m_encoders.erase(it);
                    lock.unlock();
                    done.reset();  // joins its writer, which has returned
                    lock.lock();
                } else {
                    ++it;
                }
            }
            if (m_encoders.empty()) m_drained.notify_all();
            if (m_quit && m_encoders.empty()) return;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::list<std::shared_ptr<Encoder>> m_encoders;  // guarded by m_mutex
    bool m_quit = false;                              // guarded by m_mutex
    std::thread m_thread;
};

// The environment for the program: ours, with a UTF-8 character set when ours has none
// (LC_ALL, else LC_CTYPE, else LANG decides), since the arguments are UTF-8 text; an encoder
// reads its tag values in its locale's character set.
std::vector<std::string> programEnvironment() {
    const auto value = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    std::string effective = value("LC_ALL");
    if (effective.empty()) effective = value("LC_CTYPE");
    if (effective.empty()) effective = value("LANG");
    std::string lower;
    for (char c : effective) lower += char(std::tolower(static_cast<unsigned char>(c)));
    const bool utf8 =
        lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (!utf8 && (entry.starts_with("LC_ALL=") || entry.starts_with("LC_CTYPE="))) continue;
        env.emplace_back(entry);
    }
    if (!utf8) env.emplace_back("LC_CTYPE=C.UTF-8");
    return env;
}

}  // namespace

Encoder::Encoder() : m_ring(kQueueFrames, 2), m_convert(kWriteFrames * 2) {}

Encoder::~Encoder() {
    // Normally the reaper lets go of a finished encoder; an encoder dropped without finish()
    // (its stream went first) ends here, waiting for its program.
    if (m_writer.joinable()) {
        setEnd(queuedFrames());
        m_writer.join();
    }
}

std::shared_ptr<Encoder> Encoder::start(const std::vector<std::string>& argv,
                                        std::size_t holdBackFrames, std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        *error = "no program";
        return nullptr;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) {
        *error = "no pipe";
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The program gets default signal handling and no blocked signals, whatever ours are.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> environment = programEnvironment();
    std::vector<char*> env;
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        *error = "cannot start the encoder program";
        return nullptr;
    }
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);

    std::shared_ptr<Encoder> encoder(new Encoder);
    encoder->m_pid = pid;
    encoder->m_fd = fds[1];
    encoder->m_holdBack = std::min(holdBackFrames, kQueueFrames / 2);
    encoder->m_writer = std::thread([raw = encoder.get()] { raw->writerLoop(); });
    return encoder;
}

void Encoder::push(const float* frames, std::size_t count) {
    while (count > 0) {
        const std::size_t n = std::min(count, kWriteFrames);
        for (std::size_t i = 0; i < n * 2; ++i) {
            const float v = std::clamp(frames[i], -1.0f, 1.0f);
            m_convert[i] = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
        }
        const std::size_t queued = m_ring.write(m_convert.data(), n);
        if (queued < n) m_dropped.fetch_add(n - queued, std::memory_order_relaxed);
        frames += n * 2;
        count -= n;
    }
}

void Encoder::finish(std::uint64_t endPosition) {
    if (!setEnd(endPosition)) return;
    Reaper::instance().adopt(shared_from_this());
}

bool Encoder::writeAll(const std::uint8_t* data, std::size_t size) {
    auto lastProgress = std::chrono::steady_clock::now();
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            lastProgress = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;  // EPIPE: the program has gone
        if (finishing() && std::chrono::steady_clock::now() - lastProgress > kStuckLimit)
            return false;
        pollfd p{m_fd, POLLOUT, 0};
        poll(&p, 1, 100);
    }
    return true;
}

void Encoder::writerLoop() {
    // A program that quits early must not end ours: its broken pipe becomes EPIPE here. The
    // signal stays pending on this thread and goes with it.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    const auto header = wavHeader(kRate, 2, 16);
    bool healthy = writeAll(header.data(), header.size());
    m_broken.store(!healthy);
    std::vector<std::int16_t> buffer(kWriteFrames * 2);
    for (;;) {
        const std::uint64_t position = m_ring.read() + m_dropped.load();
        const std::uint64_t end = m_end.load();
        std::size_t want = m_ring.readable();
        if (end != kOpen)
            want = std::min<std::uint64_t>(want, end > position ? end - position : 0);
        else
            want = want > m_holdBack ? want - m_holdBack : 0;
        if (want == 0) {
            if (end != kOpen) break;
            // A program that has gone while nothing was written shows as an error on the pipe.
            pollfd p{m_fd, POLLOUT, 0};
            if (healthy && poll(&p, 1, 0) > 0 && (p.revents & POLLERR)) healthy = false;
            m_broken.store(!healthy);
            std::this_thread::sleep_for(kWriterPoll);
            continue;
        }
        const std::size_t n = m_ring.read(buffer.data(), std::min(want, kWriteFrames));
        if (healthy)
            healthy = writeAll(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                               n * 2 * sizeof(std::int16_t));
        m_broken.store(!healthy);
        if (!healthy && finishing()) break;
    }
    ::close(m_fd);
    m_fd = -1;
    reapChild();
    m_done.store(true);
    Reaper::instance().poke();
}

void Encoder::reapChild() {
    const auto deadline = std::chrono::steady_clock::now() + kExitLimit;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid || (r < 0 && errno != EINTR)) return;
        if (std::chrono::steady_clock::now() > deadline) {
            log::write(log::Level::Warning, "encoder program did not end; killing it");
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void joinFinishedEncoders() { Reaper::instance().joinAll(); }

}  // namespace audio::encode
