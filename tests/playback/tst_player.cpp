// The player's sequences over streams that open on worker threads: what each sequence shows
// at once and after its stream arrived, a choice that supersedes an opening under way, and a
// server that never answers, which must not hold up the GUI thread. The engine plays on its
// no-sound device: these cases look at streams and server connections, not at sound.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "audio/engine.h"
#include "fixtures/icecastserver.h"
#include "playback/player.h"
#include "playback/tuner.h"
#include "fixtures/mp3tone.h"
#include "fixtures/stations.h"
#include "tests/audio/net/hostileserver.h"

using playback::Player;
using playback::PlayState;

namespace {

// Bounds for waiting, not measures: an Icecast stream opens in well under a second; a dead
// host is given up by the engine after about 5 s.
constexpr int kOpenTimeoutMs = 8000;

const QString kFirstMount = QStringLiteral("first");
const QString kSecondMount = QStringLiteral("second");

QString flags(const PlayState& s) {
    return QStringLiteral("playing %1 glyph %2 recording %3 muted %4")
        .arg(int(s.playing))
        .arg(int(s.glyphPlaying))
        .arg(int(s.recording))
        .arg(int(s.muted));
}

}  // namespace

class TestPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void sequencesShowTheirState_data();
    void sequencesShowTheirState();
    void newerChoiceSupersedesAnOpening();
    void silentServerLeavesTheGuiThreadFree();
    void stopDuringAnOpeningPlaysNothing();

private:
    std::unique_ptr<Player> m_player;
    fixtures::IcecastServer m_icecast;
    hostile::HostileServer m_silent;
    hostile::DeadPort m_dead;
};

void TestPlayer::initTestCase() {
    QVERIFY(audio::init(audio::kNoSoundDevice));
    QVERIFY2(m_icecast.start(), qPrintable(m_icecast.lastError()));
    QVERIFY2(m_icecast.addToneSource(kFirstMount, 440.0), qPrintable(m_icecast.lastError()));
    QVERIFY2(m_icecast.addToneSource(kSecondMount, 880.0), qPrintable(m_icecast.lastError()));
    // Accepts, reads the request and never answers.
    m_silent.on("/silent", hostile::silence());
    // Answers after a while and then streams a tone for as long as the listener stays.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string tone = mp3Tone(dir.filePath(QStringLiteral("tone.mp3")), 440.0, 20.0);
    QVERIFY(!tone.empty());
    m_silent.on("/late", [tone](hostile::Connection& connection) {
        if (!connection.pause(std::chrono::milliseconds(300)))
            return;
        if (!connection.send(hostile::head("ICY 200 OK", {{"Content-Type", "audio/mpeg"}})))
            return;
        // 128 kbps: 16000 bytes a second, after a burst of two seconds.
        connection.sendPaced(tone, 32000, 1600, std::chrono::milliseconds(100));
    });
    QVERIFY(m_silent.start());
    QVERIFY(m_dead.start());
}

void TestPlayer::cleanup() {
    m_player.reset();
}

void TestPlayer::cleanupTestCase() {
    m_player.reset();
    audio::release();
}

void TestPlayer::sequencesShowTheirState_data() {
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<bool>("working");  // the stream opens, or the host is dead
    QTest::addColumn<QString>("atOnce");
    QTest::addColumn<QString>("opened");
    const QString stopped = QStringLiteral("playing 0 glyph 0 recording 0 muted 0");
    const QString playing = QStringLiteral("playing 1 glyph 1 recording 0 muted 0");
    const QString glyphOnly = QStringLiteral("playing 0 glyph 1 recording 0 muted 0");
    QTest::newRow("play") << QStringLiteral("play") << true << playing << playing;
    QTest::newRow("play, dead host: playing all the same") << QStringLiteral("play") << false << playing << playing;
    QTest::newRow("channel choice") << QStringLiteral("channel") << true << glyphOnly << playing;
    QTest::newRow("channel choice, dead host: the glyph only")
        << QStringLiteral("channel") << false << glyphOnly << glyphOnly;
    QTest::newRow("quality") << QStringLiteral("quality") << true << playing << playing;
    QTest::newRow("timed start") << QStringLiteral("timedStart") << true << playing << playing;
    QTest::newRow("timed stop") << QStringLiteral("timedStop") << true << stopped << stopped;
}

void TestPlayer::sequencesShowTheirState() {
    QFETCH(QString, sequence);
    QFETCH(bool, working);
    QFETCH(QString, atOnce);
    QFETCH(QString, opened);
    m_player = std::make_unique<Player>();
    // The address the sequences compose: a catalog channel on a server that is this test's.
    m_player->setHosts(fixtures::hosts({working ? m_icecast.port() : m_dead.port()}));
    const QString mount = stations::mount(0, stations::Quality::K128);
    QVERIFY2(!working || fixtures::addCatalogTone(m_icecast, 0, stations::Quality::K128, 660.0),
             qPrintable(m_icecast.lastError()));
    m_player->setSelection(0, 0, stations::Quality::K128);
    m_player->toggleMute();
    QVERIFY(m_player->state().muted);

    if (sequence == QStringLiteral("play"))
        m_player->playOrStop();
    else if (sequence == QStringLiteral("channel"))
        m_player->chooseChannel(0);
    else if (sequence == QStringLiteral("quality"))
        m_player->chooseQuality(stations::Quality::K128);
    else if (sequence == QStringLiteral("timedStart")) {
        m_player->buildAddress(stations::Quality::K128);
        m_player->timedStart();
    } else {
        m_player->playOrStop();
        QTRY_VERIFY_WITH_TIMEOUT(m_player->stream() != 0, kOpenTimeoutMs);
        m_player->toggleMute();
        m_player->timedStop();
    }
    // Every start unmutes; the timed start and stop leave the mute alone.
    const bool keepsMute = sequence.startsWith(QStringLiteral("timed"));
    const auto expected = [keepsMute](QString text) {
        return keepsMute ? text.replace(QStringLiteral("muted 0"), QStringLiteral("muted 1")) : text;
    };
    QCOMPARE(flags(m_player->state()), expected(atOnce));
    QTRY_VERIFY_WITH_TIMEOUT(!m_player->state().opening, kOpenTimeoutMs);
    QCOMPARE(flags(m_player->state()), expected(opened));
    QCOMPARE(m_player->stream() != 0, working && sequence != QStringLiteral("timedStop"));
    QCOMPARE(m_player->stream(), m_player->tuner()->stream());
    m_player.reset();
    if (working)
        QVERIFY(m_icecast.removeSource(mount));
}

void TestPlayer::newerChoiceSupersedesAnOpening() {
    m_player = std::make_unique<Player>();
    // Three choices in a row, none waiting for the one before: only the last is kept.
    m_player->playStation(QStringLiteral("First"), m_icecast.url(kFirstMount));
    m_player->playStation(QStringLiteral("Second"), m_icecast.url(kSecondMount));
    m_player->playStation(QStringLiteral("First again"), m_icecast.url(kFirstMount));
    m_player->playStation(QStringLiteral("Second"), m_icecast.url(kSecondMount));
    QTRY_VERIFY_WITH_TIMEOUT(m_player->stream() != 0, kOpenTimeoutMs);
    QCOMPARE(m_player->selection().channelText, QStringLiteral("Second"));
    QCOMPARE(m_player->selection().channel, -1);
    QCOMPARE(m_player->state().address, m_icecast.url(kSecondMount));
    // The superseded streams were freed as they arrived: one listener is left, on the second.
    QTRY_COMPARE_WITH_TIMEOUT(m_icecast.listeners(kFirstMount), 0, kOpenTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_icecast.listeners(kSecondMount), 1, kOpenTimeoutMs);
    QCOMPARE(audio::channelIsActive(m_player->stream()), audio::Activity::Playing);
}

void TestPlayer::silentServerLeavesTheGuiThreadFree() {
    m_player = std::make_unique<Player>();
    const QString address = QString::fromStdString(m_silent.url("/silent"));
    m_player->playStation(QStringLiteral("Silent"), address);
    QVERIFY(m_player->state().opening);
    QVERIFY(m_player->state().playing);
    // The event loop runs while the server keeps the opening waiting.
    bool ran = false;
    QTimer::singleShot(0, this, [&ran] { ran = true; });
    QTRY_VERIFY(ran);
    QVERIFY(m_player->state().opening);
    QTRY_COMPARE_WITH_TIMEOUT(m_silent.openConnections(), std::size_t(1), kOpenTimeoutMs);
    // The engine gives the opening up; the watchdog's next tick then takes over.
    QTRY_VERIFY_WITH_TIMEOUT(!m_player->state().opening, kOpenTimeoutMs);
    QCOMPARE(m_player->stream(), audio::Handle(0));
    QVERIFY(m_player->state().glyphPlaying);
}

void TestPlayer::stopDuringAnOpeningPlaysNothing() {
    m_player = std::make_unique<Player>();
    const std::size_t before = m_silent.requests().size();
    m_player->playStation(QStringLiteral("Late"), QString::fromStdString(m_silent.url("/late")));
    QVERIFY(m_player->state().opening);
    m_player->playOrStop();
    QVERIFY(!m_player->state().opening);
    QVERIFY(!m_player->state().playing);
    // The server answers after the stop; the stream that then arrives is freed, not played,
    // and its connection ends although the server would stream on.
    QTRY_VERIFY_WITH_TIMEOUT(m_silent.requests().size() > before, kOpenTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_silent.openConnections(), std::size_t(0), kOpenTimeoutMs);
    QCOMPARE(m_player->stream(), audio::Handle(0));
}

QTEST_GUILESS_MAIN(TestPlayer)
#include "tst_player.moc"
