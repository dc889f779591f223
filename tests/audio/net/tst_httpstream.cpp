// HttpStream against real HTTP servers of the test: the answer forms, exact metadata
// positions, redirects, playlists, the proxy, backpressure, closing and abandoning.

#include <QProcess>
#include <atomic>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "audio/net/httpstream.h"
#include "tests/audio/net/hostileserver.h"
#include "tests/audio/net/streamdrain.h"

using namespace audio::net;
using namespace std::chrono_literals;

namespace {

// Upper bound for draining streams that end on their own; the drain stops early once the end is
// seen.
constexpr auto kDrainLimit = 10s;

// Every stream here is opened with a fixed user agent, which answers and hlsSegmentsJoined check
// on the server side. The default empty proxy is what the direct-connection tests use.
std::unique_ptr<HttpStream> openUrl(const std::string& url, std::string* error,
                                    bool playlists = false, const std::string& proxy = {}) {
    OpenParams params;
    params.url = url;
    params.userAgent = "ZarloTest/1.0";
    params.processPlaylists = playlists;
    params.proxy = proxy;
    return HttpStream::open(params, error);
}

// An ID3v2.4 tag with a UTF-8 title frame, as HLS packed audio segments begin.
std::string id3Title(const std::string& title) {
    // Worked example for "One": the value is an encoding byte plus 3 bytes, 4 in all. The frame is
    // the 4-byte id, size bytes 0,0,0,4, two flag bytes and the value: 14 bytes. The tag adds a
    // 10-byte header with size bytes 0,0,0,14, giving 24 bytes. Each size is four 7-bit groups,
    // high first, and the tag's size counts the frame only.
    const std::string value = '\x03' + title;
    std::string frame = "TIT2";
    for (int shift : {21, 14, 7, 0}) frame += static_cast<char>(value.size() >> shift & 0x7F);
    frame += std::string(2, '\0') + value;
    // The explicit length of 6 keeps the zero version and flag bytes, which a plain C string would
    // cut off at the first zero.
    std::string tag("ID3\x04\x00\x00", 6);
    for (int shift : {21, 14, 7, 0}) tag += static_cast<char>(frame.size() >> shift & 0x7F);
    return tag + frame;
}

// A reader waiting in read() on a thread of its own, as the decoder waits for data.
class WaitingReader {
public:
    // Starts the thread in the initializer list. The read may wait up to 60 s, so it returns
    // within the tests' time-outs only if the test closes or cancels the stream.
    explicit WaitingReader(HttpStream& stream)
        : m_thread([this, &stream] {
              std::uint8_t buffer[100];
              m_result = stream.read(buffer, sizeof buffer, 60s);
              // Set after m_result is written. The atomic store, paired with the load in
              // returned(), makes the result visible to the test thread.
              m_returned = true;
          }) {}
    // Blocks until the read has returned, so a test must end the read before the reader leaves its
    // scope.
    ~WaitingReader() { m_thread.join(); }
    bool returned() const { return m_returned; }
    const ReadResult& result() const { return m_result; }  // once returned

private:
    ReadResult m_result;
    std::atomic<bool> m_returned{false};
    std::thread m_thread;  // last: it starts once the rest exists
};

// Rounds up to a multiple of 16 with zero bytes, the form in which the tests expect blocks to come
// out. For example, "StreamTitle='First';" has 19 bytes and becomes 32.
std::string padded(std::string text) {
    text.resize((text.size() + 15) / 16 * 16, '\0');
    return text;
}

}  // namespace

class HttpStreamTest : public QObject {
    Q_OBJECT

private slots:
    // Every answer form a radio server uses gives the same audio and the blocks at their
    // exact positions, whatever size the reader asks for.
    void answers_data() {
        // The status line varies the answer form. A read size of 7 forces interval and block
        // boundaries to fall inside reads.
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<int>("readSize");
        QTest::newRow("shoutcast v1") << QByteArray("ICY 200 OK") << 1000;
        QTest::newRow("http 1.0") << QByteArray("HTTP/1.0 200 OK") << 1000;
        QTest::newRow("http 1.1, tiny reads") << QByteArray("HTTP/1.1 200 OK") << 7;
    }
    void answers() {
        QFETCH(QByteArray, statusLine);
        QFETCH(int, readSize);
        hostile::HostileServer server;
        // Blocks come after the 1st and 4th interval of 100 bytes, so the expected positions are
        // 100 and 400. The second title's raw bytes must come back unchanged.
        const std::string body = hostile::icyBody(
            100, 1000, {{1, "StreamTitle='First';"}, {4, "StreamTitle='\xC0\xC1';"}});
        server.on("/live", hostile::reply(hostile::head(statusLine.toStdString(),
                                                        {{"Content-Type", "audio/mpeg"},
                                                         {"icy-metaint", "100"},
                                                         {"icy-name", "Test FM"},
                                                         {"icy-br", "128"}}) +
                                          body));
        QVERIFY(server.start());

        std::string error;
        auto stream = openUrl(server.url("/live"), &error);
        QVERIFY2(stream, error.c_str());
        // Response headers are looked up by lower-case name; a header that was not sent gives an
        // empty string.
        QCOMPARE(stream->header("icy-name"), std::string("Test FM"));
        QCOMPARE(stream->header("content-type"), std::string("audio/mpeg"));
        QCOMPARE(stream->header("icy-metaint"), std::string("100"));
        QCOMPARE(stream->header("x-absent"), std::string());

        const auto got = nettest::drain(*stream, kDrainLimit, std::string::npos, readSize);
        QVERIFY(got.ended);
        // The 1000 audio bytes, with every length byte and block taken out, whatever the read
        // size.
        QCOMPARE(got.audio, hostile::audioBytes(0, 1000));
        QCOMPARE(got.blocks.size(), std::size_t(2));
        QCOMPARE(got.blocks[0].first, std::size_t(100));
        QCOMPARE(got.blocks[0].second, padded("StreamTitle='First';"));
        QCOMPARE(got.blocks[1].first, std::size_t(400));
        QCOMPARE(got.blocks[1].second, padded("StreamTitle='\xC0\xC1';"));
        QVERIFY(stream->connectionEnded());

        // Exactly one request. It asks for metadata with icy-metadata: 1 and carries the
        // configured user agent; the server stores request header names in lower case.
        const auto requests = server.requests();
        QCOMPARE(requests.size(), std::size_t(1));
        QCOMPARE(requests[0].headers.at("icy-metadata"), std::string("1"));
        QCOMPARE(requests[0].headers.at("user-agent"), std::string("ZarloTest/1.0"));
    }

    // The network hands the body over in pieces cut inside a block and right after a
    // length byte; the reader still sees each block once, whole, at its position.
    void blockSplitAcrossNetworkReads() {
        hostile::HostileServer server;
        const std::string body =
            hostile::icyBody(64, 256, {{1, "StreamTitle='Split';"}, {2, "StreamTitle='Two';"}});
        // Cuts five bytes into the first block: 64 audio bytes, its length byte, then 5 more.
        const std::size_t insideFirstBlock = 64 + 1 + 5;
        // Cuts right after the second length byte: 64 audio + 1 length + the 32-byte first block
        // (19 text bytes, padded) + 64 audio + 1 length = 162. The three parts arrive 150 ms
        // apart, so each cut lands between network reads.
        const std::size_t afterSecondLength = 64 + 1 + 32 + 64 + 1;
        server.on("/live", hostile::replyInParts(
                               {hostile::head("ICY 200 OK", {{"icy-metaint", "64"}}) +
                                    body.substr(0, insideFirstBlock),
                                body.substr(insideFirstBlock, afterSecondLength - insideFirstBlock),
                                body.substr(afterSecondLength)},
                               150ms));
        QVERIFY(server.start());
        std::string error;
        auto stream = openUrl(server.url("/live"), &error);
        QVERIFY2(stream, error.c_str());
        const auto got = nettest::drain(*stream, kDrainLimit);
        QVERIFY(got.ended);
        QCOMPARE(got.audio, hostile::audioBytes(0, 256));
        QCOMPARE(got.blocks.size(), std::size_t(2));
        // One block per 64-byte interval, at audio positions 64 and 128.
        QCOMPARE(got.blocks[0], std::make_pair(std::size_t(64), padded("StreamTitle='Split';")));
        QCOMPARE(got.blocks[1], std::make_pair(std::size_t(128), padded("StreamTitle='Two';")));
    }

    // Five redirects are followed and a sixth fails the opening. The relative row checks that a
    // bare path resolves against the current address.
    void redirects_data() {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<bool>("opens");
        QTest::newRow("one") << 1 << false << true;
        QTest::newRow("one, relative location") << 1 << true << true;
        QTest::newRow("five") << 5 << false << true;
        QTest::newRow("six") << 6 << false << false;
    }
    void redirects() {
        QFETCH(int, hops);
        QFETCH(bool, relative);
        QFETCH(bool, opens);
        hostile::HostileServer server;
        QVERIFY(server.start());
        // Routes are added after start() because absolute redirect targets need the server's port.
        // Hop i points to hop i + 1, alternating 302 and 301 starting with 302, and the last path
        // serves 500 bytes.
        for (int i = 0; i < hops; ++i) {
            const std::string next = "/hop" + std::to_string(i + 1);
            server.on("/hop" + std::to_string(i),
                      hostile::redirect(relative ? next : server.url(next), i % 2 ? 301 : 302));
        }
        server.on(
            "/hop" + std::to_string(hops),
            hostile::reply(hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "audio/mpeg"}}) +
                           hostile::audioBytes(0, 500)));
        std::string error;
        auto stream = openUrl(server.url("/hop0"), &error);
        QVERIFY2(bool(stream) == opens, error.c_str());
        if (!opens) {
            QVERIFY(!error.empty());
            return;
        }
        QCOMPARE(nettest::drain(*stream, kDrainLimit).audio, hostile::audioBytes(0, 500));
    }

    void redirectLoopFails() {
        hostile::HostileServer server;
        server.on("/a", hostile::redirect("/b"));
        server.on("/b", hostile::redirect("/a"));
        QVERIFY(server.start());
        std::string error;
        QVERIFY(!openUrl(server.url("/a"), &error));
        QVERIFY(!error.empty());
        // With two paths redirecting to each other, the opening gives up after at most six
        // requests instead of following forever.
        QVERIFY(server.requests().size() <= 6);
    }

    // With playlist processing on, the first stream entry of a PLS or M3U answer is
    // opened, whether the content type or the first bytes tell it is a playlist.
    void playlists_data() {
        QTest::addColumn<QByteArray>("contentType");  // empty: none sent
        QTest::addColumn<QByteArray>("body");         // PORT stands for the server's port
        QTest::newRow("m3u by type")
            << QByteArray("audio/x-mpegurl")
            << QByteArray("#EXTM3U\n#EXTINF:-1,Radio\nhttp://127.0.0.1:PORT/stream\n");
        QTest::newRow("pls by type")
            << QByteArray("audio/x-scpls")
            << QByteArray(
                   "[playlist]\nNumberOfEntries=2\nFile1=http://127.0.0.1:PORT/stream\nFile2=http:/"
                   "/127.0.0.1:PORT/other\n");
        QTest::newRow("pls sniffed from text")
            << QByteArray("text/plain") << QByteArray("[playlist]\r\nFile1=/stream\r\n");
        // No content type and no trailing newline: a bare address is still recognised as a
        // playlist.
        QTest::newRow("m3u sniffed, no type")
            << QByteArray() << QByteArray("http://127.0.0.1:PORT/stream");
        // A byte-order mark and carriage-return-only line ends. Only the first entry, "stream", is
        // to be opened.
        QTest::newRow("m3u sniffed from octets, cr only, bom, relative")
            << QByteArray("application/octet-stream")
            << QByteArray("\xEF\xBB\xBF#EXTM3U\r\r#EXTINF:-1,x\rstream\rother\r");
        QTest::newRow("m3u served as html")
            << QByteArray("text/html") << QByteArray("#EXTM3U\nstream\n");
    }
    void playlists() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        hostile::HostileServer server;
        QVERIFY(server.start());
        // PORT is filled in only after start(), once the port is known.
        body.replace("PORT", QByteArray::number(server.port()));
        const std::string responseHead =
            contentType.isEmpty()
                ? hostile::head("HTTP/1.0 200 OK", {})
                : hostile::head("HTTP/1.0 200 OK", {{"Content-Type", contentType.toStdString()}});
        server.on("/lists/radio", hostile::reply(responseHead + body.toStdString()));
        // Both /lists/stream and /stream serve the same audio, so a relative entry may resolve
        // against the playlist's directory or the server root; the final check accepts either
        // path.
        server.on("/lists/stream",
                  hostile::reply(hostile::head("ICY 200 OK", {{"icy-metaint", "0"}}) +
                                 hostile::audioBytes(0, 300)));
        server.on("/stream", hostile::reply(hostile::head("ICY 200 OK", {{"icy-metaint", "0"}}) +
                                            hostile::audioBytes(0, 300)));

        std::string error;
        auto stream = openUrl(server.url("/lists/radio"), &error, true);
        QVERIFY2(stream, error.c_str());
        QCOMPARE(nettest::drain(*stream, kDrainLimit).audio, hostile::audioBytes(0, 300));
        const auto requests = server.requests();
        // Two requests: the playlist and its first entry. Later entries are never fetched.
        QCOMPARE(requests.size(), std::size_t(2));
        QVERIFY(requests[1].path == "/stream" || requests[1].path == "/lists/stream");
    }

    // "to another playlist once" goes /p1, /p2, /audio and opens. "chain of three" needs /p1, /p2,
    // /p3 before /audio and fails, so a playlist may lead to one more but not two. Self-reference,
    // mutual reference, no entries, a local file, and an entry answering 404 all fail.
    void playlistFailures_data() {
        QTest::addColumn<QByteArray>("first");   // the body of /p1 (an M3U)
        QTest::addColumn<QByteArray>("second");  // the body of /p2 (an M3U)
        QTest::addColumn<bool>("opens");
        QTest::newRow("points to itself") << QByteArray("/p1\n") << QByteArray() << false;
        QTest::newRow("to another playlist once")
            << QByteArray("/p2\n") << QByteArray("/audio\n") << true;
        QTest::newRow("two playlists pointing at each other")
            << QByteArray("/p2\n") << QByteArray("/p1\n") << false;
        QTest::newRow("chain of three") << QByteArray("/p2\n") << QByteArray("/p3\n") << false;
        QTest::newRow("no entries") << QByteArray("#EXTM3U\n\n") << QByteArray() << false;
        QTest::newRow("file entry") << QByteArray("file:///etc/passwd\n") << QByteArray() << false;
        QTest::newRow("dead entry") << QByteArray("/missing\n") << QByteArray() << false;
    }
    void playlistFailures() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, opens);
        hostile::HostileServer server;
        const auto m3u = hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "audio/x-mpegurl"}});
        server.on("/p1", hostile::reply(m3u + first.toStdString()));
        server.on("/p2", hostile::reply(m3u + second.toStdString()));
        server.on("/p3", hostile::reply(m3u + "/audio\n"));
        server.on("/audio", hostile::reply(
                                hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "audio/mpeg"}}) +
                                hostile::audioBytes(0, 100)));
        QVERIFY(server.start());
        std::string error;
        auto stream = openUrl(server.url("/p1"), &error, true);
        QCOMPARE(bool(stream), opens);
        // The reason is empty exactly when the opening succeeds.
        QCOMPARE(error.empty(), opens);
        // At most three requests, so no chain is followed past its limit.
        QVERIFY(server.requests().size() <= 3);
    }

    // Without playlist processing the playlist itself is the body (the decoder refuses it).
    void playlistUntouchedWhenOff() {
        hostile::HostileServer server;
        const std::string body = "#EXTM3U\n/audio\n";
        server.on("/p", hostile::reply(hostile::head("HTTP/1.0 200 OK",
                                                     {{"Content-Type", "audio/x-mpegurl"}}) +
                                       body));
        QVERIFY(server.start());
        std::string error;
        auto stream = openUrl(server.url("/p"), &error, false);
        QVERIFY2(stream, error.c_str());
        QCOMPARE(nettest::drain(*stream, kDrainLimit).audio, body);
        QCOMPARE(server.requests().size(), std::size_t(1));
    }

    // The test server plays a CONNECT-less HTTP proxy: it must get the absolute address and
    // the credentials split at the last '@'.
    void proxy_data() {
        QTest::addColumn<QByteArray>("credentials");  // empty: none
        QTest::newRow("no login") << QByteArray();
        QTest::newRow("login with @ and : in the password") << QByteArray("user:p@ss:word");
    }
    void proxy() {
        QFETCH(QByteArray, credentials);
        hostile::HostileServer proxyServer;
        proxyServer.on(
            "/via/proxy",
            hostile::reply(hostile::head("ICY 200 OK", {{"Content-Type", "audio/mpeg"}}) +
                           hostile::audioBytes(0, 200)));
        QVERIFY(proxyServer.start());
        const std::string address = "127.0.0.1:" + std::to_string(proxyServer.port());
        // The proxy text is "credentials@host:port", or just host:port when there are no
        // credentials.
        const std::string proxyText =
            credentials.isEmpty() ? address : credentials.toStdString() + "@" + address;
        // Nothing listens on port 9 of the loopback; only the proxy can answer.
        const std::string target = "http://127.0.0.1:9/via/proxy";

        std::string error;
        auto stream = openUrl(target, &error, false, proxyText);
        QVERIFY2(stream, error.c_str());
        QCOMPARE(nettest::drain(*stream, kDrainLimit).audio, hostile::audioBytes(0, 200));
        const auto requests = proxyServer.requests();
        QCOMPARE(requests.size(), std::size_t(1));
        // The proxy receives the absolute address as the request target, not just the path.
        QCOMPARE(requests[0].target, target);
        const auto authorization = requests[0].headers.find("proxy-authorization");
        if (credentials.isEmpty()) {
            QVERIFY(authorization == requests[0].headers.end());
        } else {
            QVERIFY(authorization != requests[0].headers.end());
            // The whole credential text, colons and inner '@' included, is sent Base64-encoded
            // after "Basic ". This shows the split happened at the last '@'.
            QCOMPARE(QByteArray::fromStdString(authorization->second),
                     "Basic " + credentials.toBase64());
        }
    }

    // HTTPS goes through TLS with verification on: a self-signed server is refused.
    void httpsVerifiesCertificates() {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        // Skipped on machines without the openssl program.
        if (openssl.isEmpty()) QSKIP("the openssl program is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        QCOMPARE(
            QProcess::execute(
                openssl,
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                 QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                 key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                 QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}),
            0);
        QProcess tls;
        tls.setProcessChannelMode(QProcess::MergedChannels);
        tls.start(openssl, {QStringLiteral("s_server"), QStringLiteral("-accept"),
                            QStringLiteral("127.0.0.1:0"), QStringLiteral("-cert"), cert,
                            QStringLiteral("-key"), key, QStringLiteral("-www")});
        QVERIFY(tls.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += tls.readAll()).contains("ACCEPT 127.0.0.1:"), 10000);
        const QByteArray port =
            output.mid(output.indexOf("ACCEPT 127.0.0.1:") + 17).split('\n').first().trimmed();

        std::string error;
        auto stream = openUrl("https://127.0.0.1:" + port.toStdString() + "/", &error);
        // The server is stopped as soon as the opening returns, before the checks.
        tls.kill();
        tls.waitForFinished();
        QVERIFY(!stream);
        // The refusal must be for the certificate, not for some other reason.
        QVERIFY2(error.find("certificate") != std::string::npos, error.c_str());
    }

    // Addresses that are no http or https stream fail at once, local files included.
    void badAddresses_data() {
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no scheme, no host") << QByteArray("not an address");
        QTest::newRow("local file") << QByteArray("file:///etc/hostname");
        QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1:9/x");
        QTest::newRow("no host") << QByteArray("http://:80/x");
    }
    void badAddresses() {
        QFETCH(QByteArray, url);
        std::string error;
        QVERIFY(!openUrl(url.toStdString(), &error));
        QVERIFY(!error.empty());
    }

    // A proxy that is not there fails the opening, and the reason names no credentials.
    void deadProxyHidesCredentials() {
        hostile::HostileServer server;
        QVERIFY(server.start());
        // Starting and then stopping a server yields a port that is closed when the opening runs.
        const std::uint16_t port = server.port();
        server.stop();  // the port is now closed
        std::string error;
        auto stream = openUrl("http://127.0.0.1:9/x", &error, false,
                              "agent:Zecret99@127.0.0.1:" + std::to_string(port));
        QVERIFY(!stream);
        QVERIFY(!error.empty());
        QVERIFY2(error.find("Zecret99") == std::string::npos, error.c_str());
        QVERIFY2(error.find("agent") == std::string::npos, error.c_str());
    }

    // A reader that stops reading holds the server back: the buffer fills to its capacity
    // and no further, the server's sending stops, and after reading resumes every byte
    // arrives in order.
    void backpressure() {
        // Sequence: wait until the 64 KiB buffer is full, then until the server's sent counter
        // stops moving. At that point fewer than 24 MiB must have gone out and the buffer must be
        // exactly full. Draining with 16 KiB reads must then yield all 24 MiB, byte for byte.
        hostile::HostileServer server;
        std::atomic<std::size_t> sent{0};
        constexpr std::size_t kTotal = 24 * 1024 * 1024;
        server.on("/flood", hostile::endlessAudio(
                                hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "audio/mpeg"}}),
                                kTotal, &sent));
        QVERIFY(server.start());
        OpenParams params;
        params.url = server.url("/flood");
        params.bufferBytes = 64 * 1024;
        std::string error;
        auto stream = HttpStream::open(params, &error);
        QVERIFY2(stream, error.c_str());
        QCOMPARE(stream->capacity(), std::size_t(64 * 1024));
        QTRY_COMPARE(stream->buffered(), stream->capacity());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto before = sent.load();
                QTest::qWait(300);
                return sent.load() == before;
            }(),
            10000);
        // Only requires that sending stopped before the end, not a precise amount, since data can
        // sit between the server and the stream's buffer.
        QVERIFY(sent.load() < kTotal);
        QCOMPARE(stream->buffered(), stream->capacity());

        // The byte limit stops the drain once all kTotal bytes are in.
        const auto got = nettest::drain(*stream, 60s, kTotal, 16 * 1024);
        QCOMPARE(got.audio.size(), kTotal);
        QVERIFY(got.audio == hostile::audioBytes(0, kTotal));
    }

    // close() ends a read waiting for data and a network thread waiting for room at once,
    // and hangs up.
    void closeReleasesEveryone() {
        hostile::HostileServer server;
        // /quiet sends only its head and then holds; /flood offers far more than any buffer holds.
        server.on("/quiet", hostile::replyAndHold(hostile::head("ICY 200 OK", {})));
        server.on("/flood", hostile::endlessAudio(hostile::head("ICY 200 OK", {}), 1 << 30));
        QVERIFY(server.start());
        std::string error;
        auto quiet = openUrl(server.url("/quiet"), &error);
        QVERIFY2(quiet, error.c_str());
        {
            WaitingReader reader(*quiet);
            // The 100 ms wait lets the reader reach its waiting read before close().
            QTest::qWait(100);
            QVERIFY(!reader.returned());
            quiet->close();
            QTRY_VERIFY_WITH_TIMEOUT(reader.returned(), 5000);
            // The waiting read returns as ended, with no bytes.
            QVERIFY(reader.result().ended);
            QCOMPARE(reader.result().bytes, std::size_t(0));
        }

        auto flood = openUrl(server.url("/flood"), &error);
        QVERIFY2(flood, error.c_str());
        // A full buffer leaves the network thread waiting for room when close() comes.
        QTRY_COMPARE(flood->buffered(), flood->capacity());
        flood->close();
        // A second close() on the same stream must be harmless.
        flood->close();
        QVERIFY(flood->connectionEnded());
        // Closed streams have hung up although the objects still exist.
        QTRY_COMPARE(server.openConnections(), std::size_t(0));
        // Two requests, one per stream: closing never reconnects.
        QCOMPARE(server.requests().size(), std::size_t(2));
    }

    // Another thread abandons an opening that waits for an answer, and a stream already
    // open: the opener returns at once, a waiting reader reads the end.
    void cancellationAbandonsOpeningAndStream() {
        hostile::HostileServer server;
        server.on("/silent", hostile::silence());
        server.on("/quiet", hostile::replyAndHold(hostile::head("ICY 200 OK", {})));
        QVERIFY(server.start());
        const auto openWith = [&](const std::string& path, std::shared_ptr<Cancellation> cancel,
                                  std::string* error) {
            OpenParams params;
            params.url = server.url(path);
            params.cancel = std::move(cancel);
            return HttpStream::open(params, error);
        };

        auto cancel = std::make_shared<Cancellation>();
        std::atomic<bool> returned{false};
        std::unique_ptr<HttpStream> silent;
        std::string error;
        // Opens /silent on its own thread; the server accepts the connection and never answers.
        std::thread opener([&] {
            silent = openWith("/silent", cancel, &error);
            returned = true;
        });
        // Waiting until the request has reached the server makes the cancel land while open waits
        // for the answer.
        QTRY_COMPARE(server.requests().size(), std::size_t(1));
        QElapsedTimer timer;
        timer.start();
        cancel->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(returned, 5000);
        opener.join();
        // The opener must return within 2 s of the cancel.
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!silent);
        QCOMPARE(error, std::string("opening abandoned"));
        // Cancelled before it begins: no request at all.
        QVERIFY(!openWith("/quiet", cancel, &error));
        QCOMPARE(server.requests().size(), std::size_t(1));

        auto streamCancel = std::make_shared<Cancellation>();
        auto quiet = openWith("/quiet", streamCancel, &error);
        QVERIFY2(quiet, error.c_str());
        {
            WaitingReader reader(*quiet);
            // Cancelling a stream that is already open ends the waiting read.
            streamCancel->cancel();
            QTRY_VERIFY_WITH_TIMEOUT(reader.returned(), 5000);
            QVERIFY(reader.result().ended);
        }
        // Destroying the stream closes its connection.
        quiet.reset();
        QTRY_COMPARE(server.openConnections(), std::size_t(0));
    }

    // HLS: the master playlist's audio variant, its segments as one body with the ID3 tag at
    // each packed segment's start taken out and its title as a block at the segment's place;
    // a segment that cannot be fetched is left out.
    void hlsSegmentsJoined() {
        // Each segment is 2 leading bytes plus 500 fill bytes: 502 in all.
        const auto segment = [](char fill) { return std::string("\xFF\xF1", 2) + std::string(500, fill); };
        // The 24-byte tag from id3Title comes before the first segment.
        const std::string titled = id3Title("One") + segment('a');
        // A bare 10-byte tag; the expected output shows it is stripped and brings no block.
        const std::string untitled = std::string("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + segment('c');
        hostile::HostileServer server;
        const auto ok = [](const std::string& type, const std::string& body) {
            return hostile::reply(hostile::head("HTTP/1.0 200 OK", {{"Content-Type", type}}) + body);
        };
        // The master lists a video variant with higher bandwidth and an audio variant with an mp4a
        // codec. The expected requests show the audio one is chosen, resolved relative to /hls/.
        server.on("/hls/master.m3u8",
                  ok("application/vnd.apple.mpegurl",
                     "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=640x360\nvideo.m3u8\n"
                     "#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.2\"\naudio/media.m3u8\n"));
        server.on("/hls/audio/media.m3u8",
                  ok("application/vnd.apple.mpegurl",
                     "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\ns0.aac\n#EXTINF:2,\ns1.aac\n#EXTINF:2,\n"
                     "s2.aac\n#EXT-X-ENDLIST\n"));
        server.on("/hls/audio/s0.aac", ok("application/octet-stream", titled));
        // s1.aac is not served, so its request fails and that segment is left out without ending
        // the stream.
        server.on("/hls/audio/s2.aac", ok("application/octet-stream", untitled));
        QVERIFY(server.start());
        std::string error;
        auto stream = openUrl(server.url("/hls/master.m3u8"), &error);
        QVERIFY2(stream, error.c_str());
        // Reported as audio/aac although the segments are served as octet-stream.
        QCOMPARE(stream->header("content-type"), std::string("audio/aac"));
        // A finished playlist whose audio is all in is not over while audio is left to read.
        QTRY_COMPARE(stream->buffered(), 2 * segment('a').size());
        QVERIFY(!stream->connectionEnded());
        const nettest::Drained out = nettest::drain(*stream, kDrainLimit);
        QVERIFY(out.ended);
        QVERIFY(stream->connectionEnded());
        QCOMPARE(out.audio, segment('a') + segment('c'));
        QCOMPARE(out.blocks.size(), std::size_t(1));
        // The title block sits at audio position 0, where the titled segment begins, and is not
        // zero-padded.
        QCOMPARE(out.blocks[0].first, std::size_t(0));
        QCOMPARE(out.blocks[0].second, std::string("StreamTitle='One';"));
        std::vector<std::string> asked;
        for (const hostile::Request& request : server.requests()) {
            asked.push_back(request.path);
            QCOMPARE(request.headers.at("user-agent"), std::string("ZarloTest/1.0"));
        }
        // Every address is fetched once, in this order, each with the user agent.
        QCOMPARE(asked, std::vector<std::string>({"/hls/master.m3u8", "/hls/audio/media.m3u8", "/hls/audio/s0.aac",
                                                  "/hls/audio/s1.aac", "/hls/audio/s2.aac"}));
    }

    // Each unsupported playlist is refused with exactly this reason, before any segment or variant
    // is fetched.
    void hlsRefused_data() {
        QTest::addColumn<QByteArray>("playlist");
        QTest::addColumn<QByteArray>("why");
        QTest::newRow("encrypted") << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXTINF:2,\ns.ts\n")
                                   << QByteArray("encrypted HLS segments are not supported");
        QTest::newRow("byte ranges") << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n#EXT-X-BYTERANGE:500@0\ns.ts\n")
                                     << QByteArray("HLS segments as byte ranges are not supported");
        QTest::newRow("no segment") << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-ENDLIST\n")
                                    << QByteArray("the HLS playlist lists no segment");
        QTest::newRow("variant on ftp") << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nftp://x.test/a.m3u8\n")
                                        << QByteArray("the HLS playlist names no stream we can open");
    }
    void hlsRefused() {
        QFETCH(QByteArray, playlist);
        QFETCH(QByteArray, why);
        hostile::HostileServer server;
        server.on("/p.m3u8", hostile::reply(hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "application/x-mpegURL"}}) +
                                            playlist.toStdString()));
        QVERIFY(server.start());
        std::string error;
        QVERIFY(!openUrl(server.url("/p.m3u8"), &error));
        QCOMPARE(QByteArray::fromStdString(error), why);
        // Nothing was fetched beyond the playlist.
        QCOMPARE(server.requests().size(), std::size_t(1));
    }

    // A live playlist: the stream joins three segments before its end, takes each segment
    // the server adds, and ends once the server has added none for a while.
    void hlsLive() {
        std::atomic<int> reloads{0};
        hostile::HostileServer server;
        server.on("/live.m3u8", [&reloads](hostile::Connection& c) {
            // Segments 0..4 at first, one more at each reload up to 7; a window of five.
            const int last = std::min(4 + reloads++, 7);
            std::string list = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(last - 4) + "\n";
            for (int n = last - 4; n <= last; ++n) list += "#EXTINF:1,\nseg" + std::to_string(n) + ".ts\n";
            c.send(hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "audio/mpegurl"}}) + list);
        });
        for (int n = 0; n <= 7; ++n) {
            std::string packets;
            // Each segment is two 188-byte packets: a leading byte followed by 187 copies of the
            // segment's digit.
            for (int p = 0; p < 2; ++p) packets += '\x47' + std::string(187, char('0' + n));
            server.on("/seg" + std::to_string(n) + ".ts",
                      hostile::reply(hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "video/MP2T"}}) + packets));
        }
        QVERIFY(server.start());
        std::string error;
        auto stream = openUrl(server.url("/live.m3u8"), &error);
        QVERIFY2(stream, error.c_str());
        // The reported type is the served "video/MP2T" in lower case.
        QCOMPARE(stream->header("content-type"), std::string("video/mp2t"));
        // Bounded by the stall limit of ten seconds and the reloads before it.
        const nettest::Drained out = nettest::drain(*stream, std::chrono::seconds(30));
        QVERIFY(out.ended);
        std::string order;
        // Byte 1 of each 188-byte packet is its segment's digit, two per segment. "223344556677"
        // means playback starts at segment 2, three before the end of the first list, then takes
        // 5, 6 and 7 as they appear, each once.
        for (std::size_t at = 1; at < out.audio.size(); at += 188) order += out.audio[at];
        QCOMPARE(order, std::string("223344556677"));
    }
};

QTEST_GUILESS_MAIN(HttpStreamTest)
#include "tst_httpstream.moc"
