// HttpStream against a real Icecast server: the answer's headers, metadata blocks at
// multiples of the server's metaint with the title's bytes untouched, and the playlist
// Icecast generates for a mount.

#include <QtTest>

#include "audio/net/httpstream.h"
#include "audio/net/icysplitter.h"
#include "fixtures/icecastserver.h"

using namespace audio::net;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Runs HttpStream against a live Icecast fixture that plays a 440 Hz tone on one mount, once
// opening the mount directly and once through its generated .m3u playlist. initTestCase must run
// first, and both tests share its server and source. The raw-title test reads through
// readUntilBlock, which tags each metadata block with the audio byte count read before it, so
// every block position can be checked against the announced metaint.
const QString kMount = QStringLiteral("net.mp3");

// Playlist processing is off for direct mount URLs and on for the .m3u case; a failed open leaves
// its reason in *error, which the QVERIFY2 messages print.
std::unique_ptr<HttpStream> openUrl(const QString& url, bool playlists, std::string* error) {
    OpenParams params;
    params.url = url.toStdString();
    params.processPlaylists = playlists;
    params.userAgent = "ZarloTest/1.0";
    return HttpStream::open(params, error);
}

// Reads until a block holding `wanted` arrives or 15 s pass (a slot comes every 16000
// bytes, about 1 s at 128 kbps). Returns every block seen with its audio position.
std::vector<std::pair<std::size_t, std::string>> readUntilBlock(HttpStream& stream,
                                                                const std::string& wanted,
                                                                std::size_t* audioCount,
                                                                std::string* firstAudio) {
    std::vector<std::pair<std::size_t, std::string>> blocks;
    std::uint8_t buffer[4096];
    const auto deadline = Clock::now() + 15s;
    while (Clock::now() < deadline) {
        // The short 200 ms timeout keeps each pass brief so the 15 s deadline is checked often; a
        // block is recorded with the audio count so far, which is its offset in the audio.
        const ReadResult r = stream.read(buffer, sizeof buffer, 200ms);
        if (r.metadata) {
            blocks.emplace_back(*audioCount, *r.metadata);
            if (r.metadata->find(wanted) != std::string::npos) break;
        }
        // Only the first 4096 or so audio bytes are kept for the frame check; the size is tested
        // before appending, so one read can carry the string past 4096.
        if (firstAudio->size() < 4096)
            firstAudio->append(reinterpret_cast<const char*>(buffer), r.bytes);
        *audioCount += r.bytes;
        if (r.ended) break;
    }
    return blocks;
}

// Looks for an MPEG frame sync, a 0xFF byte followed by one with its top three bits set: FF FB
// matches, FF 7B does not. Strings shorter than two bytes return false.
bool hasMp3FrameSync(const std::string& bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) == 0xFF &&
            (static_cast<unsigned char>(bytes[i + 1]) & 0xE0) == 0xE0)
            return true;
    }
    return false;
}

}  // namespace

class IcecastStreamTest : public QObject {
    Q_OBJECT

    fixtures::IcecastServer m_icecast;

private slots:
    void initTestCase() {
        m_icecast.setBurstSize(16000);
        // Each setup step aborts the whole case on failure with the fixture's last error, since
        // both tests need the running source.
        QVERIFY2(m_icecast.start(), qPrintable(m_icecast.lastError()));
        QVERIFY2(m_icecast.addToneSource(kMount, 440), qPrintable(m_icecast.lastError()));
    }

    void titlesArriveRawAtMetaIntPositions() {
        // "Песня 1" in Windows-1251, as stations of the service send it.
        const QByteArray first = QByteArrayLiteral("\xCF\xE5\xF1\xED\xFF 1");
        QVERIFY2(m_icecast.setTitleBytes(kMount, first), qPrintable(m_icecast.lastError()));

        std::string error;
        auto stream = openUrl(m_icecast.url(kMount), false, &error);
        QVERIFY2(stream, error.c_str());
        QCOMPARE(stream->header("content-type"), std::string("audio/mpeg"));
        // parseMetaInt gives 0 for a missing or malformed value, so this check also fails when the
        // icy-metaint header is absent.
        const std::size_t metaInt = parseMetaInt(stream->header("icy-metaint"));
        QVERIFY(metaInt > 0);

        std::size_t audioCount = 0;
        std::string firstAudio;
        // Built from the raw title bytes, so a match shows the title reached the reader unchanged,
        // with no charset conversion.
        const std::string wantedFirst = "StreamTitle='" + first.toStdString() + "';";
        auto blocks = readUntilBlock(*stream, wantedFirst, &audioCount, &firstAudio);
        QVERIFY(!blocks.empty());
        QVERIFY(blocks.back().second.find(wantedFirst) != std::string::npos);
        QVERIFY(hasMp3FrameSync(firstAudio));

        QVERIFY2(m_icecast.setTitle(kMount, QStringLiteral("Second song")),
                 qPrintable(m_icecast.lastError()));
        // Reuses audioCount and firstAudio, so positions from both reads stay counted from the
        // start of the stream.
        const auto more =
            readUntilBlock(*stream, "StreamTitle='Second song';", &audioCount, &firstAudio);
        QVERIFY(!more.empty());
        QVERIFY(more.back().second.find("StreamTitle='Second song';") != std::string::npos);
        blocks.insert(blocks.end(), more.begin(), more.end());
        // Each ICY length byte counts 16-byte units, so every block must be a multiple of 16 long
        // and sit at a multiple of metaInt in the audio.
        for (const auto& [position, block] : blocks) {
            QCOMPARE(position % metaInt, std::size_t(0));
            QCOMPARE(block.size() % 16, std::size_t(0));
        }
        QVERIFY(!stream->connectionEnded());
    }

    // Icecast serves NAME.m3u for every mount; with playlist processing it leads to the mount.
    void mountPlaylist() {
        std::string error;
        auto stream = openUrl(m_icecast.url(kMount + QStringLiteral(".m3u")), true, &error);
        QVERIFY2(stream, error.c_str());
        QCOMPARE(stream->header("content-type"), std::string("audio/mpeg"));
        QVERIFY(parseMetaInt(stream->header("icy-metaint")) > 0);
        // A listener count of 1 shows the playlist led to exactly one connection on the mount;
        // dropping back to 0 shows close() really ended it.
        QTRY_COMPARE_WITH_TIMEOUT(m_icecast.listeners(kMount), 1, 10000);
        stream->close();
        QTRY_COMPARE_WITH_TIMEOUT(m_icecast.listeners(kMount), 0, 10000);
    }
};

QTEST_GUILESS_MAIN(IcecastStreamTest)
#include "tst_icecast.moc"
