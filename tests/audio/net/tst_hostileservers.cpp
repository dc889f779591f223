// Peers that no real radio server imitates: each ends in a failed opening or in a stream
// that ends, within the time bounds, without a crash (this test also runs under ASan and
// UBSan) and with exactly the audio and blocks that can be trusted.

#include <QtTest>
#include <functional>
#include <optional>

#include "audio/net/httpstream.h"
#include "tests/audio/net/hostileserver.h"
#include "tests/audio/net/streamdrain.h"

using namespace audio::net;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The opening must give up on a dead peer within 5 s; the slack covers a slow sanitizer
// build, not a hang.
constexpr auto kOpenBound = 5s + 2s;
// A stalled stream ends after 10 s of silence; again with slack for slow builds.
constexpr auto kEndBound = 10s + 5s;

// One row of the hostile-peer table. `opens` decides whether HttpStream::open must succeed, and
// `playlists` is copied into OpenParams::processPlaylists. When `audio` is left empty, the output
// cannot be predicted, so hostilePeer only checks that the stream ends and that no block exceeds
// 4080 bytes. When `audio` is set, the audio and every block's position and size must match
// exactly.
struct Case {
    const char* name;
    std::function<void(hostile::HostileServer&)> setUp;  // serves "/start"
    bool opens;
    bool playlists = false;
    std::optional<std::string> audio = std::nullopt;  // the audio expected when it opens
    std::vector<std::pair<std::size_t, std::size_t>> blocks = {};  // position, size of each
};

// Draws bytes from a fixed-seed linear congruential generator, keeping the top eight bits of each
// state. The same size always yields the same bytes, which lets the "garbage instead of audio" row
// recompute garbage(100000) as its expected audio.
std::string garbage(std::size_t size) {
    std::string out(size, '\0');
    std::uint32_t state = 12345;
    for (auto& c : out) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return out;
}

// The metadata interval goes in as raw header text, so rows can send zero, out-of-range or
// non-numeric values unchanged.
std::string icyHead(std::string_view metaInt) {
    return hostile::head("ICY 200 OK", {{"Content-Type", "audio/mpeg"}, {"icy-metaint", metaInt}});
}

// Sixty-four audio bytes with a title block after the first 16. Rows that pair this body with an
// interval other than 16 expect the whole body back as audio, length byte and title included, with
// no block.
const std::string kTitledBody = hostile::icyBody(16, 64, {{1, "StreamTitle='A';"}});

// Built once, on the first call. hostilePeer_data and hostilePeer both index this table, so the
// row index passed between them relies on the order staying fixed.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = [] {
        std::vector<Case> t;
        // With an interval of 0 nothing is taken out, so every one of the 100000 bytes must come
        // through as audio.
        t.push_back(
            {"garbage instead of audio",
             [](auto& s) { s.on("/start", hostile::reply(icyHead("0") + garbage(100000))); },
             true,
             false,
             garbage(100000),
             {}});
        // Every 8000 bytes a random byte is read as a length, so neither audio nor blocks can be
        // predicted. Only the stream's end and the 4080-byte bound are checked.
        t.push_back(
            {"garbage with metadata slots",
             [](auto& s) { s.on("/start", hostile::reply(icyHead("8000") + garbage(100000))); },
             true});
        t.push_back({"metaint 0",
                     [](auto& s) { s.on("/start", hostile::reply(icyHead("0") + kTitledBody)); },
                     true,
                     false,
                     kTitledBody,
                     {}});
        // A value too large for any 64-bit unsigned integer. The row expects it to be treated like
        // no interval at all.
        t.push_back({"metaint huge",
                     [](auto& s) {
                         s.on("/start",
                              hostile::reply(icyHead("18446744073709551617") + kTitledBody));
                     },
                     true,
                     false,
                     kTitledBody,
                     {}});
        // A number followed by text is not taken as an interval either.
        t.push_back(
            {"metaint garbage",
             [](auto& s) { s.on("/start", hostile::reply(icyHead("16 bytes") + kTitledBody)); },
             true,
             false,
             kTitledBody,
             {}});
        // 4080 is 255 × 16, the largest block one length byte can announce. The 32 audio bytes
        // must come out whole, with that block at position 16.
        t.push_back({"metadata length byte 255",
                     [](auto& s) {
                         s.on("/start", hostile::reply(icyHead("16") +
                                                       hostile::icyBody(
                                                           16, 32, {{1, std::string(4080, 'T')}})));
                     },
                     true,
                     false,
                     hostile::audioBytes(0, 32),
                     {{16, 4080}}});
        // An interval of 1 with a maximum-size block after each of the 400 audio bytes. That is
        // 1632000 bytes of metadata for 400 bytes of audio, and 400 blocks expected at positions 1
        // to 400.
        t.push_back({"a block after every audio byte",
                     [](auto& s) {
                         std::map<std::size_t, std::string> blocks;
                         for (std::size_t i = 1; i <= 400; ++i) blocks[i] = std::string(4080, 'M');
                         s.on("/start",
                              hostile::reply(icyHead("1") + hostile::icyBody(1, 400, blocks)));
                     },
                     true, false, hostile::audioBytes(0, 400),
                     [] {
                         std::vector<std::pair<std::size_t, std::size_t>> at;
                         for (std::size_t i = 1; i <= 400; ++i) at.emplace_back(i, 4080);
                         return at;
                     }()});
        t.push_back({"block cut short",
                     [](auto& s) {
                         std::string body = hostile::icyBody(
                             16, 48, {{1, "StreamTitle='ok';"}, {2, std::string(160, 'c')}});
                         // Keeps, in order: 16 audio bytes, a length byte, the 32-byte first
                         // block, 16 more audio bytes, the second length byte, and only 50 of the
                         // second block's 160 bytes. Both audio runs (32 bytes) and the whole
                         // first block must come out; the cut block must not.
                         body.resize(16 + 1 + 32 + 16 + 1 + 50);
                         s.on("/start", hostile::reply(icyHead("16") + body));
                     },
                     true,
                     false,
                     hostile::audioBytes(0, 32),
                     {{16, 32}}});
        // The server keeps the connection open after 1000 bytes and sends nothing more. The stream
        // must end on its own within kEndBound, with exactly those bytes.
        t.push_back({"stalls mid-stream",
                     [](auto& s) {
                         s.on("/start",
                              hostile::replyAndHold(icyHead("0") + hostile::audioBytes(0, 1000)));
                     },
                     true,
                     false,
                     hostile::audioBytes(0, 1000),
                     {}});
        // A byte a second keeps the connection busy and plays nothing: a stall all the same.
        t.push_back({"trickles a byte a second",
                     [](auto& s) {
                         std::vector<std::string> parts{icyHead("0") + hostile::audioBytes(0, 1000)};
                         // Sixty single bytes, one a second, would last a minute, well past
                         // kEndBound. How many arrive before the stream gives up is not fixed, so
                         // `audio` stays empty.
                         for (std::size_t i = 0; i < 60; ++i) parts.push_back(hostile::audioBytes(1000 + i, 1));
                         s.on("/start", hostile::replyInParts(parts, 1s));
                     },
                     true});
        // The header promises 100000 bytes, but only 1000 are sent before the connection closes.
        // The stream must end with those 1000 and nothing more.
        t.push_back({"drops mid-stream",
                     [](auto& s) {
                         s.on("/start",
                              hostile::reply(
                                  hostile::head("HTTP/1.1 200 OK", {{"Content-Type", "audio/mpeg"},
                                                                    {"Content-Length", "100000"}}) +
                                  hostile::audioBytes(0, 1000)));
                     },
                     true,
                     false,
                     hostile::audioBytes(0, 1000),
                     {}});
        // Only the head is sent: the opening succeeds and the stream ends with no audio and no
        // block.
        t.push_back({"empty body",
                     [](auto& s) { s.on("/start", hostile::reply(icyHead("16"))); },
                     true,
                     false,
                     std::string(),
                     {}});
        t.push_back({"redirect loop",
                     [](auto& s) {
                         s.on("/start", hostile::redirect("/loop"));
                         s.on("/loop", hostile::redirect("/start"));
                     },
                     false});
        // A redirect away from http to a local file must fail the opening.
        t.push_back({"redirect to a local file",
                     [](auto& s) { s.on("/start", hostile::redirect("file:///etc/passwd")); },
                     false});
        t.push_back({"404", [](auto& s) { s.on("/start", hostile::notFound()); }, false});
        t.push_back({"500",
                     [](auto& s) {
                         s.on("/start",
                              hostile::reply(hostile::head("HTTP/1.0 500 Oops", {}) + "x"));
                     },
                     false});
        t.push_back(
            {"icy error status",
             [](auto& s) { s.on("/start", hostile::reply("ICY 401 Service Unavailable\r\n\r\n")); },
             false});
        // A 200 answer whose content type is a web page is refused.
        t.push_back({"web page",
                     [](auto& s) {
                         s.on("/start",
                              hostile::reply(hostile::head("HTTP/1.1 200 OK",
                                                           {{"Content-Type", "text/html"}}) +
                                             "<html><body>Zarlo</body></html>"));
                     },
                     false});
        // "start" resolves against "/start" to the same path, so the playlist names itself. With
        // playlist processing on, the opening must fail rather than follow it forever.
        t.push_back({"playlist pointing to itself",
                     [](auto& s) {
                         s.on("/start",
                              hostile::reply(hostile::head("HTTP/1.0 200 OK",
                                                           {{"Content-Type", "audio/x-scpls"}}) +
                                             "[playlist]\nFile1=start\n"));
                     },
                     false, true});
        // The connection is accepted but no byte ever comes back; the opening must fail within
        // kOpenBound.
        t.push_back({"accepts and never answers",
                     [](auto& s) { s.on("/start", hostile::silence()); }, false});
        // Header bytes keep coming every 300 ms and never finish the head. The opening must still
        // fail within kOpenBound, so steady traffic alone does not keep it waiting.
        t.push_back({"headers that never end",
                     [](auto& s) { s.on("/start", hostile::dripHeaders(300ms)); }, false});
        // Fifty thousand header lines, several hundred kilobytes, with the connection held open
        // afterwards. The opening must fail instead of waiting for the head to end.
        t.push_back({"a flood of header lines",
                     [](auto& s) {
                         std::string lines = "HTTP/1.1 200 OK\r\n";
                         for (int i = 0; i < 50000; ++i)
                             lines += "X-" + std::to_string(i) + ": y\r\n";
                         s.on("/start", hostile::replyAndHold(lines));
                     },
                     false});
        t.push_back({"closes before answering", [](auto& s) { s.on("/start", hostile::reply("")); },
                     false});
        t.push_back({"not http at all",
                     [](auto& s) {
                         // A non-HTTP banner followed by random bytes, which cannot be read as a
                         // status line.
                         s.on("/start", hostile::reply("SSH-2.0-OpenSSH_9.2\r\n" + garbage(100)));
                     },
                     false});
        return t;
    }();
    return table;
}

}  // namespace

class HostileServersTest : public QObject {
    Q_OBJECT

private slots:
    // One row per table entry, named after the case and carrying only its index.
    void hostilePeer_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << static_cast<int>(i);
    }
    // Sets up a fresh server for each row and times HttpStream::open alone. It then either checks
    // the refusal, or drains the stream and compares what came out.
    void hostilePeer() {
        QFETCH(int, index);
        const Case& c = cases()[static_cast<std::size_t>(index)];
        hostile::HostileServer server;
        c.setUp(server);
        QVERIFY(server.start());

        OpenParams params;
        params.url = server.url("/start");
        params.processPlaylists = c.playlists;
        std::string error;
        const auto started = Clock::now();
        auto stream = HttpStream::open(params, &error);
        const auto openTime = Clock::now() - started;
        QVERIFY2(openTime < kOpenBound, "opening hung past its time-out");
        QVERIFY2(bool(stream) == c.opens, error.c_str());
        // A refused opening must give a reason and leave no connection open on the server.
        // QTRY_COMPARE polls because the server may notice the close a little later.
        if (!c.opens) {
            QVERIFY(!error.empty());
            QTRY_COMPARE(server.openConnections(), std::size_t(0));
            qInfo("refused after %lld ms: %s",
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(openTime).count()),
                  error.c_str());
            return;
        }

        // No byte limit is given: reads until the stream reports its end or kEndBound passes.
        const auto got = nettest::drain(*stream, kEndBound);
        QVERIFY2(got.ended, "the stream did not end");
        QVERIFY(stream->connectionEnded());
        // An ended stream has hung up by itself, before anyone closes it.
        QTRY_COMPARE(server.openConnections(), std::size_t(0));
        // Where the bytes are known, audio and blocks must match exactly; in garbage the
        // slots hold whatever came, but never more than a length byte can announce.
        if (c.audio) {
            QVERIFY(got.audio == *c.audio);
            QCOMPARE(got.blocks.size(), c.blocks.size());
            for (std::size_t i = 0; i < c.blocks.size(); ++i) {
                QCOMPARE(got.blocks[i].first, c.blocks[i].first);
                QCOMPARE(got.blocks[i].second.size(), c.blocks[i].second);
            }
        }
        // Applies to every row that opens, including those whose audio is unknown.
        for (const auto& block : got.blocks) QVERIFY(block.second.size() <= 4080);
    }

    // A host that never completes the connection fails the opening within the time-out.
    void deadHost() {
        hostile::DeadPort dead;
        QVERIFY(dead.start());
        OpenParams params;
        params.url = dead.url("/stream");
        std::string error;
        const auto started = Clock::now();
        QVERIFY(!HttpStream::open(params, &error));
        QVERIFY2(Clock::now() - started < kOpenBound, "opening hung past its time-out");
        QVERIFY(!error.empty());
        qInfo("refused: %s", error.c_str());
    }

    // Streams opened and dropped in every state leave no socket, thread or allocation
    // behind (the sanitizer build checks allocations at exit).
    void lifetimes() {
        hostile::HostileServer server;
        // A 1 << 30 byte body with an interval of 100, so this stream is still flowing when it is
        // dropped.
        server.on("/flood", hostile::endlessAudio(icyHead("100"), 1 << 30));
        server.on("/short", hostile::reply(icyHead("16") + kTitledBody));
        server.on("/missing", hostile::notFound());
        QVERIFY(server.start());
        // Counts the entries of /proc/self/fd, the process's open descriptors on Linux, so a
        // leaked socket shows up as a difference.
        const auto openFds = [] {
            return QDir(QStringLiteral("/proc/self/fd"))
                .entryList(QDir::NoDotAndDotDot | QDir::System)
                .size();
        };
        const auto fdsBefore = openFds();
        std::uint8_t buffer[512];
        // Twenty rounds over three paths. Even rounds close each stream before dropping it; odd
        // rounds only let the unique_ptr destroy it, so both ways of ending a stream are checked.
        for (int round = 0; round < 20; ++round) {
            for (const char* path : {"/flood", "/short", "/missing"}) {
                OpenParams params;
                params.url = server.url(path);
                std::string error;
                auto stream = HttpStream::open(params, &error);
                if (std::string_view(path) == "/missing") {
                    QVERIFY(!stream);
                    continue;
                }
                QVERIFY2(stream, error.c_str());
                // One short read, so data has started to flow before the stream is dropped; its
                // result is not needed.
                stream->read(buffer, sizeof buffer, 50ms);
                if (round % 2 == 0) stream->close();
            }
        }
        // Descriptors are compared only after the server has seen every connection close.
        QTRY_COMPARE(server.openConnections(), std::size_t(0));
        QCOMPARE(openFds(), fdsBefore);
    }
};

QTEST_GUILESS_MAIN(HostileServersTest)
#include "tst_hostileservers.moc"
