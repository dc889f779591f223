// The engine against servers Icecast will not imitate: broken, silent, lying or dying peers
// (creation fails or the stream dies, bounded in time, no crash, no leak; an opening that
// waits on a silent server is abandoned by release() and by the engine's end), and a server
// whose metadata sits at exact byte positions, to check where syncs fire and encoders cut.
// Runs on the no-sound device, which plays at real time.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include "fixtures/mp3tone.h"
#include "tests/audio/offlinepipeline.h"
#include "audio/engine.h"
#include "fixtures/toneanalysis.h"
#include "tests/audio/net/hostileserver.h"

using namespace std::chrono_literals;

namespace {

// `seconds` of a sine encoded by ffmpeg with `codecArgs` (raw output, no container header).
std::string encodedTone(const QString& path, double hz, double seconds, const QStringList& codecArgs) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                             QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("sine=frequency=%1:duration=%2").arg(hz).arg(seconds)}
                     << codecArgs << path);
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// `audio` with an ICY slot after every `metaInt` bytes; `blocks` by slot number (from 1).
std::string withIcy(const std::string& audio, std::size_t metaInt,
                    const std::map<std::size_t, std::string>& blocks) {
    std::string out;
    std::size_t slot = 1;
    for (std::size_t at = 0; at < audio.size(); at += metaInt, ++slot) {
        out += audio.substr(at, metaInt);
        if (at + metaInt <= audio.size()) {
            auto it = blocks.find(slot);
            out += hostile::icyBlock(it != blocks.end() ? it->second : std::string());
        }
    }
    return out;
}

std::string icyHead(std::size_t metaInt) {
    const std::string n = std::to_string(metaInt);
    return hostile::head("ICY 200 OK", {{"Content-Type", "audio/mpeg"}, {"icy-metaint", n}});
}

std::size_t requestsTo(const hostile::HostileServer& server, const std::string& path) {
    const auto all = server.requests();
    return std::size_t(std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path == path; }));
}

// Joins a test's worker thread however the test ends; release() first abandons an opening
// the worker may still wait in.
struct Worker {
    std::thread thread;
    ~Worker() {
        audio::release();
        if (thread.joinable()) thread.join();
    }
};

struct SyncLog {
    std::mutex mutex;
    std::vector<std::pair<std::string, qint64>> seen;  // tags at the sync, ms since play
    QElapsedTimer clock;
};

}  // namespace

class EngineHostileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void creationFails_data();
    void creationFails();
    void streamThatEndsIsNoticed();
    void stalledStreamFreesAtOnce();
    void networkOptionsReachTheRequest();
    void oddMetadataIsKeptAsBytes();
    void openingWaitsBrieflyForTheFirstTitle_data();
    void openingWaitsBrieflyForTheFirstTitle();
    void lowBitrateStreamJoinedMidFrameOpens_data();
    void lowBitrateStreamJoinedMidFrameOpens();
    void syncFiresWhenTheBlockIsHeard_data();
    void syncFiresWhenTheBlockIsHeard();
    void encoderStartedInTheSyncCutsAtTheBlock();
    void releaseAbandonsAnOpening();
    void openingsSurviveReleaseAndInit();
    void endAtExitAbandonsAnOpening();

private:
    QTemporaryDir m_dir;
    hostile::HostileServer m_server;
    std::string m_tone;  // 3 s of 1000 Hz
    audio::Handle m_stream = 0;
};

void EngineHostileTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_tone = mp3Tone(m_dir.filePath(QStringLiteral("tone.mp3")), 1000, 3.0);
    QVERIFY(!m_tone.empty());
    m_server.on("/404", hostile::notFound());
    m_server.on("/garbage", hostile::reply(hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "audio/mpeg"}}) +
                                           std::string(200000, '\x55')));
    m_server.on("/html", hostile::reply(hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "text/html"}}) +
                                        "<html><body>Not a stream</body></html>"));
    m_server.on("/empty", hostile::reply(hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "audio/mpeg"}})));
    m_server.on("/silent-body", hostile::replyAndHold(hostile::head("ICY 200 OK", {{"Content-Type", "audio/mpeg"}})));
    m_server.on("/silence", hostile::silence());
    m_server.on("/loop", hostile::redirect("/loop"));
    m_server.on("/drip", hostile::dripHeaders(200ms));
    m_server.on("/ends", hostile::reply(icyHead(8192) + withIcy(m_tone.substr(0, 32768), 8192, {})));
    m_server.on("/stalls", hostile::replyAndHold(icyHead(8192) + withIcy(m_tone.substr(0, 32768), 8192, {})));
    // Metadata: not text, not terminated, Windows-1251, a quote inside.
    m_server.on("/odd", hostile::replyAndHold(
                            icyHead(4096) + withIcy(m_tone.substr(0, 20000), 4096,
                                                    {{1, "StreamTitle='\xcf\xe5\xf1\xed\xff';"},
                                                     {2, std::string("\x01\x02\xff\x00zz", 6)},
                                                     {3, "StreamTitle='It's';StreamUrl='"}})));
    QVERIFY(m_server.start());
    QVERIFY(audio::init(audio::kNoSoundDevice));
}

void EngineHostileTest::cleanupTestCase() { audio::release(); }

void EngineHostileTest::cleanup() {
    if (m_stream) audio::streamFree(m_stream);
    m_stream = 0;
    audio::init(audio::kNoSoundDevice);  // again, after a test that released the engine
}

void EngineHostileTest::creationFails_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("not found") << QStringLiteral("/404");
    QTest::newRow("garbage body") << QStringLiteral("/garbage");
    QTest::newRow("html page") << QStringLiteral("/html");
    QTest::newRow("empty body") << QStringLiteral("/empty");
    QTest::newRow("headers, then nothing") << QStringLiteral("/silent-body");
    QTest::newRow("never answers") << QStringLiteral("/silence");
    QTest::newRow("redirect loop") << QStringLiteral("/loop");
    QTest::newRow("endless headers") << QStringLiteral("/drip");
    QTest::newRow("dead port") << QString();
    QTest::newRow("not a url") << QStringLiteral("::");
}

void EngineHostileTest::creationFails() {
    QFETCH(QString, path);
    hostile::DeadPort dead;
    std::string url;
    if (path.isEmpty()) {
        QVERIFY(dead.start());
        url = dead.url("/x");
    } else if (path == QStringLiteral("::")) {
        url = "htp:/nowhere";
    } else {
        url = m_server.url(path.toStdString());
    }
    QElapsedTimer timer;
    timer.start();
    m_stream = audio::streamCreateUrl(url);
    QCOMPARE(m_stream, 0u);
    // The creation call gives up within the network layer's limits.
    QVERIFY2(timer.elapsed() < 12000, qPrintable(QString::number(timer.elapsed())));
}

void EngineHostileTest::streamThatEndsIsNoticed() {
    m_stream = audio::streamCreateUrl(m_server.url("/ends"));
    QVERIFY(m_stream);
    QVERIFY(audio::channelPlay(m_stream, false));
    // The server closed after two seconds of audio: a restart is refused, the rest plays out.
    QTRY_VERIFY_WITH_TIMEOUT(!audio::channelPlay(m_stream, true), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(audio::channelIsActive(m_stream), audio::Activity::Stopped, 5000);
    QVERIFY(audio::channelPlay(m_stream, false));  // a plain play is no error
}

void EngineHostileTest::stalledStreamFreesAtOnce() {
    m_stream = audio::streamCreateUrl(m_server.url("/stalls"));
    QVERIFY(m_stream);
    QVERIFY(audio::channelPlay(m_stream, false));
    QTRY_COMPARE_WITH_TIMEOUT(audio::channelIsActive(m_stream), audio::Activity::Stalled, 5000);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(audio::streamFree(m_stream));
    m_stream = 0;
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
}

void EngineHostileTest::networkOptionsReachTheRequest() {
    hostile::HostileServer server;
    const std::string body = icyHead(8192) + withIcy(m_tone.substr(0, 32768), 8192, {});
    server.on("/s", hostile::replyAndHold(body));
    QVERIFY(server.start());
    server.on("/list.m3u", hostile::reply(hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "audio/x-mpegurl"}}) +
                                          "#EXTM3U\r\n" + server.url("/s") + "\r\n"));
    const char* agent = "Mozilla/5.0 (X11; Linux x86_64) test agent";
    QVERIFY(audio::setConfigPtr(audio::Option::UserAgent, agent));

    // A playlist answer opens its first entry only while playlist processing is on.
    QVERIFY(audio::setConfig(audio::Option::NetPlaylist, 0));
    QCOMPARE(audio::streamCreateUrl(server.url("/list.m3u")), 0u);
    QVERIFY(audio::setConfig(audio::Option::NetPlaylist, 1));
    m_stream = audio::streamCreateUrl(server.url("/list.m3u"));
    QVERIFY(m_stream);
    QVERIFY(audio::streamFree(m_stream));
    m_stream = 0;
    QCOMPARE(QByteArray::fromStdString(server.requests().back().headers["user-agent"]), QByteArray(agent));

    // The proxy text is read from the caller's buffer at each creation.
    char proxy[100] = {};
    const std::string viaProxy = "http://radio.invalid:8000/s";
    std::snprintf(proxy, sizeof proxy, "127.0.0.1:%u", unsigned(server.port()));
    QVERIFY(audio::setConfigPtr(audio::Option::Proxy, proxy));
    m_stream = audio::streamCreateUrl(viaProxy);
    QVERIFY(m_stream);
    QCOMPARE(QByteArray::fromStdString(server.requests().back().target), QByteArray::fromStdString(viaProxy));
    QVERIFY(audio::streamFree(m_stream));
    m_stream = 0;
    hostile::DeadPort dead;
    QVERIFY(dead.start());
    std::snprintf(proxy, sizeof proxy, "127.0.0.1:%u", unsigned(dead.port()));
    QCOMPARE(audio::streamCreateUrl(server.url("/s")), 0u);
    QVERIFY(audio::setConfigPtr(audio::Option::Proxy, nullptr));
    m_stream = audio::streamCreateUrl(server.url("/s"));
    QVERIFY(m_stream);
    QVERIFY(audio::setConfigPtr(audio::Option::UserAgent, nullptr));
    QVERIFY(audio::setConfig(audio::Option::NetPlaylist, 0));
}

void EngineHostileTest::oddMetadataIsKeptAsBytes() {
    m_stream = audio::streamCreateUrl(m_server.url("/odd"));
    QVERIFY(m_stream);
    std::atomic<int> syncs{0};
    audio::channelSetSync(m_stream, audio::SyncType::Meta, 0,
                          [&syncs](audio::Handle, audio::Handle, std::uint32_t, void*) { ++syncs; });
    // The first block arrived before anything was heard: it is the stream's title already.
    QTRY_COMPARE_WITH_TIMEOUT(audio::channelGetTags(m_stream, audio::TagType::Meta).value_or(""),
                              std::string("StreamTitle='\xcf\xe5\xf1\xed\xff';"), 3000);
    QVERIFY(audio::channelPlay(m_stream, false));
    // The later blocks are heard in order, whatever their bytes.
    QTRY_COMPARE_WITH_TIMEOUT(audio::channelGetTags(m_stream, audio::TagType::Meta).value_or(""),
                              std::string("StreamTitle='It's';StreamUrl='"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(syncs.load() >= 2, 2000);
}

void EngineHostileTest::openingWaitsBrieflyForTheFirstTitle_data() {
    QTest::addColumn<int>("gapMs");          // the server's pause before the first slot's bytes
    QTest::addColumn<QByteArray>("title");   // the title known when creation returns
    // A network thread that fell behind in a burst looks the same to the opening: audio
    // decodes, nothing more is buffered yet, and the slot is a few kilobytes ahead.
    QTest::newRow("slot a moment away") << 250 << QByteArray("StreamTitle='Opening';");
    // A station without a burst: its sound is not held back for a second of real time.
    QTest::newRow("slot far away") << 3000 << QByteArray();
}

void EngineHostileTest::openingWaitsBrieflyForTheFirstTitle() {
    QFETCH(int, gapMs);
    QFETCH(QByteArray, title);
    const std::string rest =
        m_tone.substr(6000, 10000) + hostile::icyBlock("StreamTitle='Opening';") + m_tone.substr(16000, 16000);
    hostile::HostileServer server;
    server.on("/s", hostile::replyInParts({icyHead(16000) + m_tone.substr(0, 6000), rest},
                                          std::chrono::milliseconds(gapMs)));
    QVERIFY(server.start());
    QElapsedTimer timer;
    timer.start();
    m_stream = audio::streamCreateUrl(server.url("/s"));
    const qint64 elapsed = timer.elapsed();
    QVERIFY(m_stream);
    QCOMPARE(QByteArray::fromStdString(audio::channelGetTags(m_stream, audio::TagType::Meta).value_or("")), title);
    if (title.isEmpty()) QVERIFY2(elapsed < gapMs - 500, qPrintable(QString::number(elapsed)));
}

void EngineHostileTest::lowBitrateStreamJoinedMidFrameOpens_data() {
    QTest::addColumn<QStringList>("codec");
    QTest::addColumn<QString>("contentType");
    const QStringList mp3{QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-write_xing"),
                          QStringLiteral("0"), QStringLiteral("-id3v2_version"), QStringLiteral("0"),
                          QStringLiteral("-f"), QStringLiteral("mp3")};
    const auto rate = [](const char* kbps, const char* hz) {
        return QStringList{QStringLiteral("-b:a"), QString::fromLatin1(kbps), QStringLiteral("-ar"), QString::fromLatin1(hz)};
    };
    QTest::newRow("mp3 64k") << mp3 + rate("64k", "44100") << QStringLiteral("audio/mpeg");
    QTest::newRow("mp3 32k 22.05 kHz") << mp3 + rate("32k", "22050") << QStringLiteral("audio/mpeg");
    QTest::newRow("mp3 32k, no type") << mp3 + rate("32k", "22050") << QStringLiteral("application/octet-stream");
    QTest::newRow("aac 24k adts") << QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"),
                                                 QStringLiteral("adts")} + rate("24k", "22050")
                                  << QStringLiteral("audio/aacp");
}

void EngineHostileTest::lowBitrateStreamJoinedMidFrameOpens() {
    QFETCH(QStringList, codec);
    QFETCH(QString, contentType);
    // A server's burst starts anywhere in a frame: join the stream at odd byte offsets.
    const std::string tone = encodedTone(m_dir.filePath(QStringLiteral("low")), 1000, 8.0, codec);
    QVERIFY(tone.size() > 20000);
    const std::string head = hostile::head("ICY 200 OK", {{"Content-Type", contentType.toStdString()}});
    hostile::HostileServer server;
    const std::size_t offsets[] = {1, 97, 418, 1001, 2049};
    for (std::size_t offset : offsets)
        server.on("/at" + std::to_string(offset), hostile::replyAndHold(head + tone.substr(offset)));
    QVERIFY(server.start());
    for (std::size_t offset : offsets) {
        m_stream = audio::streamCreateUrl(server.url("/at" + std::to_string(offset)));
        QVERIFY2(m_stream, qPrintable(QString::number(offset)));
        QVERIFY(audio::channelPlay(m_stream, false));
        QTRY_COMPARE_WITH_TIMEOUT(audio::channelIsActive(m_stream), audio::Activity::Playing, 2000);
        std::vector<float> spectrum(512);
        QTRY_VERIFY_WITH_TIMEOUT(audio::channelGetData(m_stream, spectrum.data(), audio::kDataFft1024) > 0 &&
                                     *std::max_element(spectrum.begin(), spectrum.end()) > 0.01f,
                                 2000);
        QVERIFY(audio::streamFree(m_stream));
        m_stream = 0;
    }
}

void EngineHostileTest::syncFiresWhenTheBlockIsHeard_data() {
    QTest::addColumn<int>("bufferMs");
    QTest::newRow("default buffer") << 500;
    QTest::newRow("4 s buffer") << 4000;
}

void EngineHostileTest::syncFiresWhenTheBlockIsHeard() {
    QFETCH(int, bufferMs);
    QVERIFY(audio::setConfig(audio::Option::PlaybackBuffer, bufferMs));
    // Slot 3 of 16000 bytes: byte 48000 of a 128 kbps stream is heard 3.0 s in.
    const std::string body = withIcy(m_tone + mp3Tone(m_dir.filePath(QStringLiteral("more.mp3")), 1000, 2.0),
                                     16000, {{1, "StreamTitle='One';"}, {3, "StreamTitle='Two';"}});
    hostile::HostileServer server;
    server.on("/s", hostile::replyAndHold(icyHead(16000) + body));
    QVERIFY(server.start());
    m_stream = audio::streamCreateUrl(server.url("/s"));
    QVERIFY(audio::setConfig(audio::Option::PlaybackBuffer, 500));
    QVERIFY(m_stream);
    SyncLog log;
    audio::channelSetSync(m_stream, audio::SyncType::Meta, 0,
                          [&log](audio::Handle, audio::Handle channel, std::uint32_t, void*) {
                              std::lock_guard lock(log.mutex);
                              log.seen.emplace_back(audio::channelGetTags(channel, audio::TagType::Meta).value_or(""),
                                                    log.clock.elapsed());
                          });
    // The whole body is here long before it is heard; the title waits for the audio.
    log.clock.start();
    QVERIFY(audio::channelPlay(m_stream, false));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            std::lock_guard lock(log.mutex);
            return !log.seen.empty() && log.seen.back().first == "StreamTitle='Two';";
        }(),
        6000);
    std::lock_guard lock(log.mutex);
    const qint64 at = log.seen.back().second;
    QVERIFY2(std::abs(at - 3000) < 100, qPrintable(QString::number(at)));
}

void EngineHostileTest::encoderStartedInTheSyncCutsAtTheBlock() {
    // 500 Hz until the block, 1500 Hz after it: the recording started in the sync must hold
    // the second tone only, from its start.
    const std::string first = mp3Tone(m_dir.filePath(QStringLiteral("a.mp3")), 500, 2.0);
    const std::string second = mp3Tone(m_dir.filePath(QStringLiteral("b.mp3")), 1500, 1.5);
    QVERIFY(!first.empty() && !second.empty());
    // One slot, right where the second tone's first frame begins; it comes after a pause, once
    // playback has begun, so it is news rather than the stream's opening title.
    const std::string head = icyHead(first.size());
    const std::string rest = hostile::icyBlock("StreamTitle='B';") + second;
    hostile::HostileServer server;
    server.on("/cut", hostile::replyInParts({head + first, rest}, 700ms));
    QVERIFY(server.start());
    m_stream = audio::streamCreateUrl(server.url("/cut"));
    QVERIFY(m_stream);
    const std::string out = m_dir.filePath(QStringLiteral("cut.mp3")).toStdString();
    std::atomic<audio::Handle> encoder{0};
    audio::channelSetSync(m_stream, audio::SyncType::Meta, 0,
                          [&](audio::Handle, audio::Handle channel, std::uint32_t, void*) {
                              encoder = audio::encodeStart(channel, {"lame", "--quiet", "-", out}, 0);
                          });
    QVERIFY(audio::channelPlay(m_stream, false));
    QTRY_VERIFY_WITH_TIMEOUT(encoder.load() != 0, 4000);
    QTRY_COMPARE_WITH_TIMEOUT(audio::channelIsActive(m_stream), audio::Activity::Stopped, 4000);
    QVERIFY(audio::encodeStop(encoder.load()));

    const auto expected = audio::decode::runOfflinePipeline(
        std::span(reinterpret_cast<const std::uint8_t*>(second.data()), second.size()), {});
    audio::decode::OfflineResult got;
    QTRY_VERIFY_WITH_TIMEOUT(
        (got = audio::decode::runOfflinePipeline(out, {{}, 0, true})).frames >= expected.frames - 2000, 5000);
    // Within 30 ms of the block at either end.
    const auto diff = std::llabs(std::int64_t(got.frames) - std::int64_t(expected.frames));
    QVERIFY2(diff < 1323, qPrintable(QString::number(diff)));
    const double wanted = fixtures::toneLevelDb(got.audio, 0, 1500);
    const double earlier = fixtures::toneLevelDb(got.audio, 0, 500);
    QVERIFY2(wanted - earlier > 40, qPrintable(QStringLiteral("%1 %2").arg(wanted).arg(earlier)));
}

void EngineHostileTest::releaseAbandonsAnOpening() {
    // The program creates streams on worker threads and must be able to end while one waits
    // for a server that accepted and never answers.
    const std::size_t before = requestsTo(m_server, "/silence");
    std::atomic<bool> returned{false};
    std::atomic<audio::Handle> created{1};
    Worker worker;
    worker.thread = std::thread([&] {
        created = audio::streamCreateUrl(m_server.url("/silence"));
        returned = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(requestsTo(m_server, "/silence") > before, 3000);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(audio::release());
    QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 5000);
    // The open bound is 5 s: this is release() at work.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(created.load(), 0u);
}

void EngineHostileTest::openingsSurviveReleaseAndInit() {
    // Openings on a worker thread, hit by release() and init() in every phase: before the
    // request, waiting for the answer, probing the audio, being adopted. No crash, no leak
    // (the sanitizer build), and no stream left connected once the engine is released.
    hostile::HostileServer server;
    server.on("/s", hostile::replyAndHold(icyHead(8192) + withIcy(m_tone.substr(0, 32768), 8192, {})));
    server.on("/silent", hostile::silence());
    QVERIFY(server.start());
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    Worker worker;
    worker.thread = std::thread([&] {
        // Until the test is through (bounded): a count of iterations could run out while the
        // engine is released, when every creation fails at once without a request, and the
        // test would then wait for a request that never comes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (int i = 0; !stop && std::chrono::steady_clock::now() < deadline; ++i) {
            const audio::Handle h = audio::streamCreateUrl(server.url(i % 2 ? "/s" : "/silent"));
            if (h) {
                audio::channelPlay(h, false);
                audio::streamFree(h);
            } else {
                std::this_thread::yield();
            }
        }
        done = true;
    });
    for (int cycle = 0; cycle < 10; ++cycle) {
        // The worker may be inside an opening of the silent server, which ends at the 5 s
        // open bound before its next request; the margin is for a loaded machine.
        const std::size_t seen = server.requests().size();
        QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() > seen, 15000);
        QVERIFY(audio::release());
        QVERIFY(audio::init(audio::kNoSoundDevice));
    }
    stop = true;
    QVERIFY(audio::release());
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), std::size_t(0), 5000);
    // The engine still works.
    QVERIFY(audio::init(audio::kNoSoundDevice));
    m_stream = audio::streamCreateUrl(server.url("/s"));
    QVERIFY(m_stream);
}

void EngineHostileTest::endAtExitAbandonsAnOpening() {
    // A program that returns from main while a creation waits (see openingatexit.cpp).
    const std::size_t before = requestsTo(m_server, "/silence");
    QProcess helper;
    helper.start(QStringLiteral(OPENING_AT_EXIT), {QString::fromStdString(m_server.url("/silence"))});
    QVERIFY(helper.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(requestsTo(m_server, "/silence") > before, 5000);
    QElapsedTimer timer;
    timer.start();
    helper.write("end\n");
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(10000));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QVERIFY2(helper.exitCode() == 0, helper.readAllStandardError().constData());
    QCOMPARE(helper.readAllStandardOutput(), QByteArray("created 0\n"));
}

QTEST_GUILESS_MAIN(EngineHostileTest)
#include "tst_enginehostile.moc"
