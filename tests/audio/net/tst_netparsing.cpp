// The network layer's parsers and its buffer, without a network: metaint values, the ICY
// split at every possible read boundary, playlists, proxy texts, read() positions.

#include <QtTest>
#include <thread>

#include "audio/net/icysplitter.h"
#include "audio/net/playlist.h"
#include "audio/net/proxysettings.h"
#include "audio/net/streambuffer.h"
#include "tests/audio/net/hostileserver.h"

using namespace audio::net;
using namespace std::chrono_literals;

namespace {

// Tests the network layer's parts that need no network: parseMetaInt, IcySplitter, content-type
// and body sniffing, playlist entry extraction, URL resolving, proxy text parsing and
// StreamBuffer. Collector is the IcySink handed to the splitter; it records the audio and, for
// each block, how many audio bytes preceded it. The splitter tests expect hostile::audioBytes(0,
// n) to equal the audio inside hostile::icyBody(..., n, ...), so output can be compared byte for
// byte. Data-driven cases pair each _data table with the slot of the same name, and the last test
// uses extra threads to block and release StreamBuffer's writer.
struct Collector : IcySink {
    std::string audioBytes;
    std::vector<std::pair<std::size_t, std::string>> blocks;
    // Always returns true, so no test here covers a sink that refuses data.
    bool audio(const std::uint8_t* data, std::size_t size) override {
        audioBytes.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    bool metadata(std::string block) override {
        // The position is the audio length at the moment the block arrives, e.g. 40 for the first
        // block when metaint is 40.
        blocks.emplace_back(audioBytes.size(), std::move(block));
        return true;
    }
};

// Pads with NUL bytes up to the next multiple of 16, the size a block arrives in:
// "StreamTitle='One';" has 17 bytes and becomes 32, while 16 stays 16 and 0 stays 0.
std::string padded(std::string text) {
    text.resize((text.size() + 15) / 16 * 16, '\0');
    return text;
}

}  // namespace

class NetParsingTest : public QObject {
    Q_OBJECT

private slots:
    // Only plain decimal digits, with optional surrounding blanks, are accepted; signs, hex,
    // trailing junk, zero and anything above kMaxMetaInt all give 0, which IcySplitter treats as
    // no metadata.
    void metaInt_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qulonglong>("expected");
        QTest::newRow("usual") << QByteArray("16000") << 16000ull;
        QTest::newRow("blanks") << QByteArray(" 8192 ") << 8192ull;
        QTest::newRow("absent") << QByteArray() << 0ull;
        QTest::newRow("zero") << QByteArray("0") << 0ull;
        QTest::newRow("negative") << QByteArray("-16000") << 0ull;
        QTest::newRow("plus sign") << QByteArray("+16000") << 0ull;
        QTest::newRow("letters") << QByteArray("abc") << 0ull;
        QTest::newRow("trailing junk") << QByteArray("16000x") << 0ull;
        QTest::newRow("hex") << QByteArray("0x4000") << 0ull;
        QTest::newRow("at the bound")
            << QByteArray::number(qulonglong(kMaxMetaInt)) << qulonglong(kMaxMetaInt);
        QTest::newRow("past the bound") << QByteArray::number(qulonglong(kMaxMetaInt) + 1) << 0ull;
        // Too wide for 64 bits, so the parser must reject it instead of wrapping to some smaller
        // value.
        QTest::newRow("overflows 64 bits") << QByteArray("99999999999999999999999") << 0ull;
    }
    void metaInt() {
        QFETCH(QByteArray, text);
        QFETCH(qulonglong, expected);
        // The view is built from data and size, so the absent case passes a zero-length view.
        QCOMPARE(qulonglong(parseMetaInt(std::string_view(text.constData(), text.size()))),
                 expected);
    }

    // Whatever way the network cuts the body, the same audio and blocks come out, each
    // block at its exact audio position; zero-length slots give no block.
    void splitAtEveryBoundary() {
        const std::size_t metaInt = 40;
        // 4080 is 255 × 16, the largest block one length byte can describe; it is a multiple of
        // 16, so it is compared unpadded below.
        const std::string long255(4080, 'x');
        // Metaint 40 over 200 audio bytes gives five slots; blocks go in slots 1, 3 and 5 and land
        // after 40, 120 and 200 audio bytes, so slots 2 and 4 are zero-length and must yield no
        // block.
        const std::string body = hostile::icyBody(
            metaInt, 200, {{1, "StreamTitle='One';"}, {3, long255}, {5, "StreamTitle='End';"}});
        // Sizes 1 to 64 move the cut across every length byte and every point inside the short
        // blocks; 100, 1000 and 4000 span several slots, and body.size() feeds everything at once.
        std::vector<std::size_t> chunks{100, 1000, 4000, body.size()};
        for (std::size_t small = 1; small <= 64; ++small) chunks.push_back(small);
        for (const std::size_t chunk : chunks) {
            // A fresh splitter and collector per chunk size, so no state carries over between
            // runs.
            IcySplitter splitter(metaInt);
            Collector out;
            for (std::size_t at = 0; at < body.size(); at += chunk) {
                // The last chunk is shortened to what remains of the body.
                const auto n = std::min(chunk, body.size() - at);
                QVERIFY(
                    splitter.feed(reinterpret_cast<const std::uint8_t*>(body.data()) + at, n, out));
            }
            QCOMPARE(out.audioBytes, hostile::audioBytes(0, 200));
            QCOMPARE(out.blocks.size(), std::size_t(3));
            QCOMPARE(out.blocks[0].first, std::size_t(40));
            QCOMPARE(out.blocks[0].second, padded("StreamTitle='One';"));
            QCOMPARE(out.blocks[1].first, std::size_t(120));
            QCOMPARE(out.blocks[1].second, long255);
            QCOMPARE(out.blocks[2].first, std::size_t(200));
            QCOMPARE(out.blocks[2].second, padded("StreamTitle='End';"));
        }
    }

    // A block whose bytes stop before its announced length must not be delivered, while the audio
    // ahead of it still is.
    void blockCutShortIsDropped() {
        std::string body = hostile::icyBody(16, 32, {{1, "StreamTitle='Cut me';"}});
        body.resize(16 + 1 + 10);  // audio, length byte, part of the block
        IcySplitter splitter(16);
        Collector out;
        QVERIFY(
            splitter.feed(reinterpret_cast<const std::uint8_t*>(body.data()), body.size(), out));
        QCOMPARE(out.audioBytes, hostile::audioBytes(0, 16));
        QVERIFY(out.blocks.empty());
    }

    void noMetadataPassesEverything() {
        const std::string body = hostile::icyBody(16, 64, {{1, "StreamTitle='x';"}});
        // Metaint 0 turns splitting off: the whole body, length bytes and title text included,
        // comes out as audio.
        IcySplitter splitter(0);
        Collector out;
        QVERIFY(
            splitter.feed(reinterpret_cast<const std::uint8_t*>(body.data()), body.size(), out));
        QCOMPARE(out.audioBytes, body);
        QVERIFY(out.blocks.empty());
    }

    // Matching ignores case and any parameters after ';'. Ogg counts as audio and HTML as a
    // document, while text/plain, octet-stream and a missing type stay Unknown.
    void contentTypes_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("kind");
        QTest::newRow("mp3") << QByteArray("audio/mpeg") << int(BodyKind::Audio);
        QTest::newRow("aac with charset")
            << QByteArray("audio/aacp; charset=x") << int(BodyKind::Audio);
        QTest::newRow("ogg") << QByteArray("application/ogg") << int(BodyKind::Audio);
        QTest::newRow("pls") << QByteArray("audio/x-scpls") << int(BodyKind::Pls);
        QTest::newRow("m3u upper case") << QByteArray("Audio/X-MpegURL") << int(BodyKind::M3u);
        QTest::newRow("m3u8") << QByteArray("application/vnd.apple.mpegurl") << int(BodyKind::M3u);
        QTest::newRow("html") << QByteArray("text/html; charset=utf-8") << int(BodyKind::Document);
        QTest::newRow("text") << QByteArray("text/plain") << int(BodyKind::Unknown);
        QTest::newRow("octets") << QByteArray("application/octet-stream") << int(BodyKind::Unknown);
        QTest::newRow("none") << QByteArray() << int(BodyKind::Unknown);
    }
    void contentTypes() {
        QFETCH(QByteArray, type);
        QFETCH(int, kind);
        // The enum travels as int because the table column is declared int.
        QCOMPARE(int(kindFromContentType(type.toStdString())), kind);
    }

    // Sniffing inspects the start of the body: a BOM and blank lines before [playlist] are skipped
    // and the section name matches in any case, #EXTM3U or a bare http address means M3U, and
    // anything else, HTML or an empty head included, falls back to Audio.
    void sniffing_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("kind");
        QTest::newRow("pls") << QByteArray("[playlist]\nFile1=http://a/") << int(BodyKind::Pls);
        QTest::newRow("pls with bom and blank lines")
            << QByteArray("\xEF\xBB\xBF\r\n\r\n[Playlist]\r\n") << int(BodyKind::Pls);
        QTest::newRow("extm3u") << QByteArray("#EXTM3U\n#EXTINF:-1,x\nhttp://a/")
                                << int(BodyKind::M3u);
        QTest::newRow("bare address")
            << QByteArray("http://a.example:8000/x\n") << int(BodyKind::M3u);
        QTest::newRow("mp3 frame")
            << QByteArray("\xFF\xFB\x90\x64\x00\x00") << int(BodyKind::Audio);
        QTest::newRow("html page") << QByteArray("<html><body>") << int(BodyKind::Audio);
        QTest::newRow("empty") << QByteArray() << int(BodyKind::Audio);
    }
    void sniffing() {
        QFETCH(QByteArray, head);
        QFETCH(int, kind);
        QCOMPARE(int(sniffBody(std::string_view(head.constData(), head.size()))), kind);
    }

    // The first usable entry wins. M3U skips comments and blank lines, trims spaces, accepts LF,
    // CRLF or lone CR and a BOM, and returns relative names as written. PLS takes the FileN key
    // with the lowest N in any letter case, skips empty values and ignores keys without a number.
    void playlistEntries_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("entry");  // empty: none
        QTest::newRow("m3u") << QByteArray("http://a/1\nhttp://a/2\n") << int(BodyKind::M3u)
                             << QByteArray("http://a/1");
        QTest::newRow("extm3u with comments")
            << QByteArray("#EXTM3U\n#EXTINF:-1,Name\n  http://a/1  \n") << int(BodyKind::M3u)
            << QByteArray("http://a/1");
        QTest::newRow("cr line ends and bom")
            << QByteArray("\xEF\xBB\xBF#EXTM3U\r\r#x\rstream.mp3\rother") << int(BodyKind::M3u)
            << QByteArray("stream.mp3");
        QTest::newRow("m3u without entries")
            << QByteArray("#EXTM3U\n\n#x\n") << int(BodyKind::M3u) << QByteArray();
        QTest::newRow("pls") << QByteArray(
                                    "[playlist]\nNumberOfEntries=2\nFile1=http://a/1\n"
                                    "Title1=One\nFile2=http://a/2\nVersion=2\n")
                             << int(BodyKind::Pls) << QByteArray("http://a/1");
        QTest::newRow("pls numbered out of order")
            << QByteArray("[playlist]\r\nfile3=http://a/3\r\nFILE2=http://a/2\r\n")
            << int(BodyKind::Pls) << QByteArray("http://a/2");
        QTest::newRow("pls empty first entry")
            << QByteArray("[playlist]\rFile1=\rFile2= http://a/2 \r") << int(BodyKind::Pls)
            << QByteArray("http://a/2");
        QTest::newRow("pls junk keys")
            << QByteArray("[playlist]\nFilex=http://a/x\nFile=http://a/y\n") << int(BodyKind::Pls)
            << QByteArray();
    }
    void playlistEntries() {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QByteArray, entry);
        const auto found = firstPlaylistEntry(std::string_view(body.constData(), body.size()),
                                              static_cast<BodyKind>(kind));
        // Comparing has_value with the expectation catches an entry found where none should be, as
        // well as a missed one.
        QCOMPARE(found.has_value(), !entry.isEmpty());
        if (found) QCOMPARE(QByteArray::fromStdString(*found), entry);
    }

    void resolving_data() {
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<QByteArray>("expected");  // empty: refused
        QTest::newRow("absolute") << QByteArray("http://b.example:8000/s")
                                  << QByteArray("http://b.example:8000/s");
        QTest::newRow("https") << QByteArray("https://b.example/s")
                               << QByteArray("https://b.example/s");
        QTest::newRow("relative") << QByteArray("stream.mp3")
                                  << QByteArray("http://a.example:8000/lists/stream.mp3");
        QTest::newRow("root relative") << QByteArray("/s") << QByteArray("http://a.example:8000/s");
        QTest::newRow("parent") << QByteArray("../s") << QByteArray("http://a.example:8000/s");
        QTest::newRow("file scheme") << QByteArray("file:///etc/passwd") << QByteArray();
        QTest::newRow("ftp") << QByteArray("ftp://a.example/s") << QByteArray();
    }
    void resolving() {
        QFETCH(QByteArray, reference);
        QFETCH(QByteArray, expected);
        const auto url =
            resolveStreamUrl("http://a.example:8000/lists/radio.m3u", reference.toStdString());
        QCOMPARE(url.has_value(), !expected.isEmpty());
        if (url) QCOMPARE(QByteArray::fromStdString(*url), expected);
    }

    // Credentials end at the last '@' and the login at the first ':', so " me:p@ss:w@rd@proxy:8080
    // " gives login me and password p@ss:w@rd. Blanks are trimmed, a scheme stays on the address,
    // a login alone still sets hasCredentials, and blank text yields an empty address.
    void proxyTexts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("credentials");
        QTest::newRow("host and port") << QByteArray("10.0.0.1:3128") << QByteArray("10.0.0.1:3128")
                                       << QByteArray() << QByteArray() << false;
        QTest::newRow("with login")
            << QByteArray("me:secret@10.0.0.1:3128") << QByteArray("10.0.0.1:3128")
            << QByteArray("me") << QByteArray("secret") << true;
        QTest::newRow("at and colon in password")
            << QByteArray(" me:p@ss:w@rd@proxy:8080 ") << QByteArray("proxy:8080")
            << QByteArray("me") << QByteArray("p@ss:w@rd") << true;
        QTest::newRow("scheme kept")
            << QByteArray("socks5://me:pw@proxy:1080") << QByteArray("socks5://proxy:1080")
            << QByteArray("me") << QByteArray("pw") << true;
        QTest::newRow("login only") << QByteArray("me@proxy:8080") << QByteArray("proxy:8080")
                                    << QByteArray("me") << QByteArray() << true;
        QTest::newRow("blank") << QByteArray("   ") << QByteArray() << QByteArray() << QByteArray()
                               << false;
    }
    void proxyTexts() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, password);
        QFETCH(bool, credentials);
        const ProxySettings proxy = parseProxy(text.toStdString());
        QCOMPARE(QByteArray::fromStdString(proxy.address), address);
        QCOMPARE(QByteArray::fromStdString(proxy.login), login);
        QCOMPARE(QByteArray::fromStdString(proxy.password), password);
        QCOMPARE(proxy.hasCredentials, credentials);
    }

    // read() stops at a block, hands the block out alone, and reports the end only when
    // nothing (audio or block) is left.
    void readStopsAtBlocks() {
        StreamBuffer buffer(4096);
        const std::string audio = hostile::audioBytes(0, 30);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(audio.data());
        // Written order is block, 10 bytes, block, 20 bytes, block, end; reads must return the
        // same sequence.
        QVERIFY(buffer.writeMetadata("first"));
        QVERIFY(buffer.writeAudio(bytes, 10));
        QVERIFY(buffer.writeMetadata("second"));
        QVERIFY(buffer.writeAudio(bytes + 10, 20));
        QVERIFY(buffer.writeMetadata("last"));
        buffer.finish();

        std::uint8_t out[64];
        // A 0 ms timeout works because everything is already buffered, so no read has to wait.
        auto r = buffer.read(out, sizeof out, 0ms);
        QCOMPARE(r.metadata.value_or(""), std::string("first"));
        QCOMPARE(r.bytes, std::size_t(0));
        r = buffer.read(out, sizeof out, 0ms);
        QCOMPARE(r.bytes, std::size_t(10));
        QVERIFY(!r.metadata && !r.ended);
        QCOMPARE(std::string(reinterpret_cast<char*>(out), 10), audio.substr(0, 10));
        r = buffer.read(out, sizeof out, 0ms);
        QCOMPARE(r.metadata.value_or(""), std::string("second"));
        // A 7-byte limit splits the 20-byte run; the next read gets the other 13 and still stops
        // before "last".
        r = buffer.read(out, 7, 0ms);
        QCOMPARE(r.bytes, std::size_t(7));
        r = buffer.read(out + 7, sizeof out - 7, 0ms);
        QCOMPARE(r.bytes, std::size_t(13));
        QVERIFY(!r.ended);
        QCOMPARE(std::string(reinterpret_cast<char*>(out), 20), audio.substr(10, 20));
        // The trailing block comes out before the end is reported, though finish() was called
        // after it was written.
        r = buffer.read(out, sizeof out, 0ms);
        QCOMPARE(r.metadata.value_or(""), std::string("last"));
        QVERIFY(!r.ended);
        r = buffer.read(out, sizeof out, 0ms);
        QVERIFY(r.ended);
        QCOMPARE(r.bytes, std::size_t(0));
    }

    // A full ring holds its writer until the reader makes room, and close() frees both
    // sides: a writer waiting for room and a reader waiting for data.
    void fullRingWaitsAndCloseReleases() {
        StreamBuffer buffer(4096);
        // 100 bytes more than the ring holds, so the writer must block once 4096 bytes are in.
        const std::string audio = hostile::audioBytes(0, 4096 + 100);
        std::atomic<bool> writerDone{false};
        bool writeResult = true;
        std::thread writer([&] {
            writeResult = buffer.writeAudio(reinterpret_cast<const std::uint8_t*>(audio.data()),
                                            audio.size());
            writerDone = true;
        });
        // Waits until the ring is full; the 50 ms pause then gives a writer that failed to block
        // time to finish, which must not happen.
        QTRY_COMPARE(buffer.buffered(), buffer.capacity());
        QTest::qWait(50);
        QVERIFY(!writerDone);
        std::uint8_t out[200];
        // Taking 200 bytes frees room for the 100 left over, leaving 4096 − 200 + 100 = 3996
        // buffered.
        QCOMPARE(buffer.read(out, sizeof out, 0ms).bytes, sizeof out);
        QTRY_VERIFY(writerDone);
        writer.join();
        QVERIFY(writeResult);
        QCOMPARE(buffer.buffered(), std::size_t(4096 - 100));

        // With 3996 bytes already held, this 4196-byte write cannot complete and must block.
        std::thread blockedWriter([&] {
            writeResult = buffer.writeAudio(reinterpret_cast<const std::uint8_t*>(audio.data()),
                                            audio.size());
        });
        // close() must release the blocked writer with false, and a reader afterwards must get
        // ended instead of waiting out its 10 s.
        buffer.close();
        blockedWriter.join();
        QVERIFY(!writeResult);
        QVERIFY(buffer.read(out, sizeof out, 10s).ended);
    }
};

QTEST_GUILESS_MAIN(NetParsingTest)
#include "tst_netparsing.moc"
