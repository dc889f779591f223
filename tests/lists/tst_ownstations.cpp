// "Мои станции" playing what a listener pastes from a broadcaster's page, through the main
// window into a private PulseAudio daemon's null sink: Ogg Vorbis and Opus from a loopback
// Icecast, a live HLS stream that ffmpeg keeps writing into a folder served by a small HTTP
// server of the test (directly and through a master playlist), HLS packed audio segments with
// their titles in ID3 tags, and a chained Ogg stream sent at real-time pace whose song titles
// change inside the stream: each must reach the title label when its song is heard.

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <optional>

#include "app/pages/controlpage.h"
#include "app/pages/mystationspage.h"
#include "app/tform1.h"
#include "fixtures/heardtitles.h"
#include "fixtures/icecastserver.h"
#include "fixtures/processes.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinklistener.h"
#include "fixtures/sinkrecorder.h"
#include "fixtures/toneanalysis.h"
#include "httpfolder.h"
#include "playback/player.h"
#include "settings/paths.h"
#include "tests/audio/net/hostileserver.h"

namespace {

using fixtures::IcecastServer;

constexpr double kVorbisTone = 440.0;
constexpr double kOpusTone = 660.0;
constexpr double kHlsTone = 1500.0;
// A stream of our own reaches the sink within a few seconds; HLS waits for its first
// segment too. Bounds for waiting, not measures.
constexpr int kHearTimeoutMs = 15000;
// ffmpeg writes a two-second segment every two seconds; three are there after about six.
constexpr int kHlsReadyTimeoutMs = 30000;
constexpr int kHlsSegmentSeconds = 2;

// The chained stream: links of kLinkSeconds, silence and tone in turn, "Song N" in link N.
constexpr int kLinks = 6;
constexpr int kLinkSeconds = 3;
constexpr double kLinkTone = 500.0;
constexpr double kOutputRate = 44100.0;
constexpr double kToleranceMs = 1000.0;
// A silence shorter than this inside a tone is a dropout, not a change of song.
constexpr std::size_t kMergeFrames = std::size_t(kOutputRate / 2);

void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs ffmpeg to its end; false when it fails.
bool ffmpeg(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                              QStringLiteral("-y")} + arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// An ID3v2.4 tag with a UTF-8 title frame.
QByteArray id3Title(const QByteArray& title) {
    const QByteArray value = '\x03' + title;
    QByteArray frame = "TIT2";
    for (int shift : {21, 14, 7, 0})
        frame += char(value.size() >> shift & 0x7F);
    frame += QByteArray(2, '\0') + value;
    QByteArray tag("ID3\x04\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag += char(frame.size() >> shift & 0x7F);
    return tag + frame;
}

}  // namespace

class TestOwnStations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void pastedAddressesPlay_data();
    void pastedAddressesPlay();
    void hlsTitlesFromId3();
    void chainedOggTitlesWhenHeard();

private:
    // A main window started in a folder of its own whose "Мои станции" hold this station,
    // which is then played as a double click plays it.
    void playStation(const QString& name, const QString& address);
    ControlPage* page() const { return m_form1->controlPage(); }

    fixtures::PulseServer m_pulse;
    IcecastServer m_icecast;
    QTemporaryDir m_hlsDir;
    QProcess m_hlsWriter;
    fixtures::HttpFolder m_http;
    std::unique_ptr<QTemporaryDir> m_caseDir;
    std::unique_ptr<TForm1> m_form1;
};

void TestOwnStations::initTestCase() {
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    m_icecast.setBurstSize(16384);
    QVERIFY2(m_icecast.start(), qPrintable(m_icecast.lastError()));
    QVERIFY2(m_icecast.addToneSource(QStringLiteral("vorbis.ogg"), kVorbisTone, 128, IcecastServer::Codec::Vorbis),
             qPrintable(m_icecast.lastError()));
    QVERIFY2(m_icecast.addToneSource(QStringLiteral("opus.opus"), kOpusTone, 96, IcecastServer::Codec::Opus),
             qPrintable(m_icecast.lastError()));

    // A live HLS stream: ffmpeg writes segments at real-time pace and drops old ones.
    QVERIFY(m_hlsDir.isValid());
    const QString live = m_hlsDir.filePath(QStringLiteral("live"));
    QVERIFY(QDir().mkpath(live));
    fixtures::dieWithParent(m_hlsWriter);
    m_hlsWriter.setProcessChannelMode(QProcess::MergedChannels);
    m_hlsWriter.start(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=%1:duration=600").arg(kHlsTone), QStringLiteral("-ac"),
                       QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                       QStringLiteral("96k"), QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"),
                       QString::number(kHlsSegmentSeconds), QStringLiteral("-hls_list_size"), QStringLiteral("6"),
                       QStringLiteral("-hls_flags"), QStringLiteral("delete_segments"),
                       live + QStringLiteral("/index.m3u8")});
    QVERIFY(m_hlsWriter.waitForStarted());
    // A master playlist that offers a video variant first: the audio one must be chosen.
    writeFile(m_hlsDir.filePath(QStringLiteral("live/master.m3u8")),
              "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=1280x720,CODECS=\"avc1.64001f,mp4a.40.2\"\n"
              "video/none.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=100000,CODECS=\"mp4a.40.2\"\nindex.m3u8\n");
    QVERIFY(m_http.start(m_hlsDir.path()));
    QTRY_VERIFY_WITH_TIMEOUT(readFile(live + QStringLiteral("/index.m3u8")).count("#EXTINF") >= 3, kHlsReadyTimeoutMs);
}

void TestOwnStations::cleanup() {
    m_form1.reset();
    settings::overrideFolder(QString());
    m_caseDir.reset();
}

void TestOwnStations::cleanupTestCase() {
    fixtures::endProcess(m_hlsWriter, SIGTERM, 2000);
}

void TestOwnStations::playStation(const QString& name, const QString& address) {
    m_caseDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_caseDir->isValid());
    settings::overrideFolder(m_caseDir->path());
    writeFile(m_caseDir->filePath(QStringLiteral("Mystation.ini")),
              "[RowCount]\nCount=2\n[Channel]\nName1=" + name.toUtf8() + "\nUrl1=" + address.toUtf8() + "\n");
    m_form1 = std::make_unique<TForm1>();
    QTableWidget* table = m_form1->myStationsPage()->ValueListEditor1;
    QCOMPARE(table->item(0, 1)->text(), address);
    table->setCurrentCell(0, 0);
    emit table->cellDoubleClicked(0, 0);
    QCOMPARE(page()->Label1->text(), address);
}

void TestOwnStations::pastedAddressesPlay_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<double>("tone");
    QTest::newRow("Ogg Vorbis") << m_icecast.url(QStringLiteral("vorbis.ogg")) << kVorbisTone;
    QTest::newRow("Opus") << m_icecast.url(QStringLiteral("opus.opus")) << kOpusTone;
    QTest::newRow("HLS, live") << m_http.url(QStringLiteral("live/index.m3u8")) << kHlsTone;
    QTest::newRow("HLS, master playlist") << m_http.url(QStringLiteral("live/master.m3u8")) << kHlsTone;
}

void TestOwnStations::pastedAddressesPlay() {
    QFETCH(QString, address);
    QFETCH(double, tone);
    playStation(QStringLiteral("Своя"), address);
    sinklistening::SinkListener sink(m_pulse);
    QVERIFY(sink.hearTone(tone, kHearTimeoutMs));
    QCOMPARE(page()->sComboBox1->placeholderText(), QStringLiteral("Своя"));
    // Still playing a few seconds on: a live HLS stream goes on with the segments it adds.
    QTest::qWait(3 * kHlsSegmentSeconds * 1000);
    QVERIFY(sink.hearTone(tone, 3000));
}

void TestOwnStations::hlsTitlesFromId3() {
    // Packed audio segments (ADTS), each opening with an ID3 tag that names its song, as
    // broadcasters' HLS carries titles; the tags must not reach the decoder as audio.
    const QString folder = m_hlsDir.filePath(QStringLiteral("packed"));
    QVERIFY(QDir().mkpath(folder));
    QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:0\n";
    const double tones[] = {700.0, 900.0};
    for (int i = 0; i < 2; ++i) {
        const QString adts = folder + QStringLiteral("/%1.adts").arg(i);
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=%1:duration=6").arg(tones[i]), QStringLiteral("-ac"),
                        QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"),
                        QStringLiteral("adts"), adts}));
        writeFile(folder + QStringLiteral("/%1.aac").arg(i), id3Title("HLS Song " + QByteArray::number(i)) + readFile(adts));
        playlist += "#EXTINF:6.0,\n" + QByteArray::number(i) + ".aac\n";
    }
    writeFile(folder + QStringLiteral("/index.m3u8"), playlist + "#EXT-X-ENDLIST\n");

    playStation(QStringLiteral("Packed"), m_http.url(QStringLiteral("packed/index.m3u8")));
    sinklistening::SinkListener sink(m_pulse);
    QVERIFY(sink.hearTone(tones[0], kHearTimeoutMs));
    QCOMPARE(page()->Label2->text(), QStringLiteral("HLS Song 0"));
    // The second title comes with the second song.
    QTRY_COMPARE_WITH_TIMEOUT(page()->Label2->text(), QStringLiteral("HLS Song 1"), kHearTimeoutMs);
    QVERIFY(sink.hearTone(tones[1], 3000));
}

void TestOwnStations::chainedOggTitlesWhenHeard() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The links, encoded one by one, each with its own comment header.
    std::vector<std::string> links;
    for (int n = 0; n < kLinks; ++n) {
        const QString source = n % 2 == 0 ? QStringLiteral("anullsrc=r=44100:cl=stereo")
                                          : QStringLiteral("sine=frequency=%1:sample_rate=44100").arg(kLinkTone);
        const QString path = dir.filePath(QStringLiteral("link%1.ogg").arg(n));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                        QStringLiteral("-t"), QString::number(kLinkSeconds), QStringLiteral("-ac"), QStringLiteral("2"),
                        QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-metadata"),
                        QStringLiteral("title=Song %1").arg(n), QStringLiteral("-f"), QStringLiteral("ogg"), path}));
        links.push_back(readFile(path).toStdString());
    }
    hostile::HostileServer server;
    server.on("/chained.ogg", [&links](hostile::Connection& c) {
        if (!c.send(hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "audio/ogg"}})))
            return;
        // Each link at its own pace (Vorbis varies its rate: silence is small), in 0.1 s
        // steps, after a burst of a second.
        for (std::size_t n = 0; n < links.size(); ++n) {
            const std::size_t step = links[n].size() / (kLinkSeconds * 10) + 1;
            if (!c.sendPaced(links[n], n == 0 ? step * 10 : 0, step, std::chrono::milliseconds(100)))
                return;
        }
        c.hold();
    });
    QVERIFY(server.start());

    fixtures::SinkRecorder recorder;
    QVERIFY2(recorder.start(m_pulse), qPrintable(recorder.lastError()));
    QElapsedTimer clock;
    clock.start();
    playStation(QStringLiteral("Chained"), QString::fromStdString(server.url("/chained.ogg")));
    QLabel* label = page()->Label2;

    // When each "Song N" reached the label, in ms of `clock`: looked at as each song is
    // heard, after the window has shown it.
    std::map<int, double> shownAt;
    const QRegularExpression songPattern(QStringLiteral("^Song (\\d+)$"));
    connect(m_form1->player(), &playback::Player::songHeard, this, [&] {
        const QRegularExpressionMatch match = songPattern.match(label->text());
        if (match.hasMatch())
            shownAt.try_emplace(match.captured(1).toInt(), double(clock.nsecsElapsed()) / 1e6);
    });
    // The first link's title comes with the stream: it describes it from its start.
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Song 0"), kHearTimeoutMs);

    const int last = kLinks - 1;
    const std::optional<double> origin =
        fixtures::followHeardSongs(recorder, clock, shownAt, last, kMergeFrames, (kLinks * kLinkSeconds + 15) * 1000);
    m_form1.reset();
    const std::vector<float> heard = recorder.stop();
    server.stop();

    fixtures::checkSongsShownWhenHeard(heard, origin, shownAt, last, kMergeFrames, kToleranceMs);
}

QTEST_MAIN(TestOwnStations)
#include "tst_ownstations.moc"
