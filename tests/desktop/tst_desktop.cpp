// The desktop integration's parts in this process, against stand-in services on private
// buses that the test starts: the song line split for the media controls, what they show and
// offer as the player's state changes, the title notices that replace each other, and
// logind's sleep lock taken and given back with playback.

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QTest>

#include <cmath>

#include "desktop/mpris.h"
#include "desktop/notifications.h"
#include "desktop/sleepinhibitor.h"
#include "desktop/trackmetadata.h"
#include "fixtures/dbusdaemon.h"
#include "playback/player.h"
#include "stations/catalog.h"
#include "standins.h"

// Each test builds its own Player, Mpris, Notifications or SleepInhibitor. The daemons and the two
// served objects last for the whole run, so recorded notices and locks pile up across tests, and
// tests count against values taken at their start.
class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void splitTitle_data();
    void splitTitle();
    void metadataMap();
    void metadataFollowsTheTitlesShown();
    void neighboursAndVolume_data();
    void neighboursAndVolume();
    void noticesReplaceTheirPredecessor();
    void sleepLockFollowsPlayback();
    void lockArrivingAfterTheStopIsDropped();

private:
    // One daemon serves as the session bus and one as the system bus; initTestCase serves the
    // notification object on the first and login1 on the second.
    fixtures::DBusDaemon m_session{fixtures::DBusDaemon::Kind::Session};
    fixtures::DBusDaemon m_system{fixtures::DBusDaemon::Kind::System};
    standins::NotificationServer m_notices;
    standins::Login1 m_login1;
};

void TestDesktop::initTestCase() {
    // Both daemons must be running before the environment names their addresses; if initTestCase
    // fails, QtTest runs none of the tests.
    QVERIFY2(m_session.start(), qPrintable(m_session.lastError()));
    QVERIFY2(m_system.start(), qPrintable(m_system.lastError()));
    // The program's own buses are these: Qt reads the variables when it first connects.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_session.address().toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_system.address().toUtf8());
    // Each object gets its own connection name, and cleanupTestCase disconnects it by that name.
    QVERIFY(m_notices.serve(m_session.address(), QStringLiteral("notices")));
    QVERIFY(m_login1.serve(m_system.address(), QStringLiteral("login1")));
}

void TestDesktop::cleanupTestCase() {
    QDBusConnection::disconnectFromBus(QStringLiteral("notices"));
    QDBusConnection::disconnectFromBus(QStringLiteral("login1"));
}

// Every row is checked with the album " Disco ", so each row also checks that the album comes back
// trimmed to "Disco".
void TestDesktop::splitTitle_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("artists");
    QTest::addColumn<QString>("title");
    QTest::newRow("artist and song") << QStringLiteral("Кино - Группа крови") << QStringList{QStringLiteral("Кино")}
                                     << QStringLiteral("Группа крови");
    QTest::newRow("split at the first separator only")
        << QStringLiteral("A-ha - Take On Me - Live") << QStringList{QStringLiteral("A-ha")}
        << QStringLiteral("Take On Me - Live");
    QTest::newRow("no separator: all title") << QStringLiteral("Jingle") << QStringList() << QStringLiteral("Jingle");
    QTest::newRow("a dash without blanks is no separator")
        << QStringLiteral("Jay-Z-Song") << QStringList() << QStringLiteral("Jay-Z-Song");
    // An empty artist part yields no artist at all, not an empty string in the list, and the title
    // loses the leading separator.
    QTest::newRow("no artist before the separator") << QStringLiteral(" - Song") << QStringList()
                                                    << QStringLiteral("Song");
    // A null line gives an empty title and no artists, yet the album is still filled in.
    QTest::newRow("empty line") << QString() << QStringList() << QString();
}

void TestDesktop::splitTitle() {
    QFETCH(QString, line);
    QFETCH(QStringList, artists);
    QFETCH(QString, title);
    const desktop::Track track = desktop::splitTitle(line, QStringLiteral(" Disco "));
    QCOMPARE(track.artists, artists);
    QCOMPARE(track.title, title);
    QCOMPARE(track.album, QStringLiteral("Disco"));
}

void TestDesktop::metadataMap() {
    const desktop::Track track = desktop::splitTitle(QStringLiteral("Artist - Song"), QStringLiteral("Disco"));
    // 7 becomes the last path element of mpris:trackid, under /org/zarlo/radio/track/.
    const QVariantMap map = desktop::metadataMap(track, 7);
    QCOMPARE(map.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             QStringLiteral("/org/zarlo/radio/track/7"));
    QCOMPARE(map.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Artist")});
    QCOMPARE(map.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Song"));
    QCOMPARE(map.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Disco"));
    // Nothing known: only the id the interface reserves for no track.
    const QVariantMap none = desktop::metadataMap({}, 0);
    // Exactly one key: an empty Track leaves out artist, title and album instead of mapping them
    // to empty values.
    QCOMPARE(none.keys(), QStringList{QStringLiteral("mpris:trackid")});
    QCOMPARE(none.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
}

// Drives Mpris only through the Player's signals, with no stream playing, and reads the result
// back through metadata().
void TestDesktop::metadataFollowsTheTitlesShown() {
    using Kind = playback::TitleRead::Kind;
    playback::Player player;
    desktop::Mpris mpris(&player);
    const auto trackId = [&mpris] {
        return mpris.metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    };
    QCOMPARE(trackId(), QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    player.setChannel(5);
    player.takeStationName();
    // After setChannel(5) and takeStationName, the album is expected to be channel 5's catalog
    // name.
    const QString station = QString::fromUtf8(stations::catalog()[5].name);

    emit player.titleRead({Kind::Title, QStringLiteral("Artist - Song")});
    QCOMPARE(mpris.metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Song"));
    QCOMPARE(mpris.metadata().value(QStringLiteral("xesam:album")).toString(), station);
    // This id is the baseline: the repeats on songHeard below must keep it, and a new song must
    // change it.
    const QString first = trackId();
    // Metadata naming no song, and the same song heard again, change nothing.
    emit player.songHeard({Kind::NoStreamTitle, QString()});
    emit player.songHeard({Kind::Title, QStringLiteral("Artist - Song")});
    QCOMPARE(trackId(), first);
    emit player.songHeard({Kind::Title, QStringLiteral("Other - Tune")});
    QVERIFY(trackId() != first);
    // A different song gets a new track id and its own artist, "Other".
    QCOMPARE(mpris.metadata().value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Other")});
    // A stream without titles: the channel alone, not the song of the one heard before.
    emit player.titleRead({Kind::NoMetadata, QString()});
    QVERIFY(!mpris.metadata().contains(QStringLiteral("xesam:title")));
    // The album stays the station name even after the title is removed.
    QCOMPARE(mpris.metadata().value(QStringLiteral("xesam:album")).toString(), station);
}

void TestDesktop::neighboursAndVolume_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("canGoNext");
    QTest::addColumn<bool>("canGoPrevious");
    // -1 is no catalog channel; the test expects next to be offered and previous not.
    QTest::newRow("no channel (a station of my own): the first is next") << -1 << true << false;
    QTest::newRow("first") << 0 << true << false;
    QTest::newRow("inside") << 40 << true << true;
    // kChannelCount - 1 is the last index, so there is no next channel.
    QTest::newRow("last") << stations::kChannelCount - 1 << false << true;
}

void TestDesktop::neighboursAndVolume() {
    QFETCH(int, channel);
    QFETCH(bool, canGoNext);
    QFETCH(bool, canGoPrevious);
    playback::Player player;
    desktop::Mpris mpris(&player);
    player.setChannel(channel);
    QCOMPARE(mpris.canGoNext(), canGoNext);
    QCOMPARE(mpris.canGoPrevious(), canGoPrevious);
    // The test expects setChannel alone to leave the status at "Stopped".
    QCOMPARE(mpris.playbackStatus(), QStringLiteral("Stopped"));

    // The volume is the slider's position: rounded to it, kept in its range.
    mpris.setVolume(0.305);
    // 0.305 on the 0–1 scale is 30.5 on the slider's 0–100 scale, which becomes 31; volume() then
    // reports 31/100 = 0.31, not the 0.305 that was set.
    QCOMPARE(player.sound().volume, 31);
    QCOMPARE(mpris.volume(), 0.31);
    // Values out of range are clamped to the ends: -2.0 gives 0 and 1e9 gives 100.
    mpris.setVolume(-2.0);
    QCOMPARE(player.sound().volume, 0);
    mpris.setVolume(1e9);
    QCOMPARE(player.sound().volume, 100);
    // The test expects NaN to leave the volume at 100.
    mpris.setVolume(std::nan(""));
    QCOMPARE(player.sound().volume, 100);
}

void TestDesktop::noticesReplaceTheirPredecessor() {
    // The notification object outlives each test, so its record is emptied first; indices 0 to 2
    // below then refer to this test's notices.
    m_notices.notices.clear();
    desktop::Notifications notifications;
    // Markup and the ampersand must reach the server unescaped in the summary.
    notifications.show(QStringLiteral("First <b>song</b> & co"));
    // Asked before the server has answered the first: these wait, and only the newest goes.
    notifications.show(QStringLiteral("Second"));
    notifications.show(QStringLiteral("Third"));
    // Three shows give two Notify calls: the first one, and the third, which superseded the second
    // while the first was still pending.
    QTRY_COMPARE_WITH_TIMEOUT(m_notices.notices.size(), 2, 10000);
    const standins::NotificationServer::Notice first = m_notices.notices.at(0);
    QCOMPARE(first.replacesId, 0u);
    // The title is the summary, as plain text the stream sent; no body.
    QCOMPARE(first.summary, QStringLiteral("First <b>song</b> & co"));
    QVERIFY(first.body.isEmpty());
    QCOMPARE(first.appName, QStringLiteral("Интернет радио Zarlo"));
    QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("zarlo-radio"));
    QCOMPARE(m_notices.notices.at(1).summary, QStringLiteral("Third"));
    // The third replaces the first by the id the server answered for it.
    QCOMPARE(m_notices.notices.at(1).replacesId, first.id);

    notifications.show(QStringLiteral("Fourth"));
    QTRY_COMPARE_WITH_TIMEOUT(m_notices.notices.size(), 3, 10000);
    // Later notices keep replacing the first one's id, because Notify answers a non-zero
    // replacesId with that same id.
    QCOMPARE(m_notices.notices.at(2).replacesId, first.id);
}

void TestDesktop::sleepLockFollowsPlayback() {
    // Locks from earlier tests stay in the list, so this test's lock ends up at index before.
    const qsizetype before = m_login1.locks.size();
    desktop::SleepInhibitor inhibitor;
    inhibitor.setPlaying(true);
    // The lock is granted only when logind's reply arrives, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(inhibitor.isHeld(), 10000);
    QCOMPARE(m_login1.locks.size(), before + 1);
    const standins::Login1::Lock lock = m_login1.locks.last();
    // Sleep is blocked, not merely delayed: the sleep timer, not the power manager, ends
    // the night's listening.
    QCOMPARE(lock.what, QStringLiteral("sleep"));
    QCOMPARE(lock.mode, QStringLiteral("block"));
    QCOMPARE(lock.who, QStringLiteral("Интернет радио Zarlo"));
    // Any reason text is accepted; only its presence is checked.
    QVERIFY(!lock.why.isEmpty());
    // Some copy of the write end handed out is still open, so the read end shows no hang-up.
    QVERIFY(m_login1.isHeld(int(before)));

    // Still playing (a new channel): the same lock, no second one.
    inhibitor.setPlaying(true);
    // Gives a second Inhibit call, if any were made, time to arrive before the count is checked.
    QTest::qWait(200);
    QCOMPARE(m_login1.locks.size(), before + 1);

    inhibitor.setPlaying(false);
    // No wait here: right after setPlaying(false) both sides must see the lock gone.
    QVERIFY(!inhibitor.isHeld());
    QVERIFY(!m_login1.isHeld(int(before)));

    inhibitor.setPlaying(true);
    QTRY_VERIFY_WITH_TIMEOUT(inhibitor.isHeld(), 10000);
    // The count covers every lock recorded so far, earlier tests' too, so 1 also shows that all
    // earlier locks were released.
    QCOMPARE(m_login1.heldCount(), 1);
    inhibitor.setPlaying(false);
    QCOMPARE(m_login1.heldCount(), 0);
}

// The stop comes before Inhibit's reply, so the lock in that reply must be given back when it
// arrives, not kept.
void TestDesktop::lockArrivingAfterTheStopIsDropped() {
    const qsizetype before = m_login1.locks.size();
    {
        desktop::SleepInhibitor inhibitor;
        inhibitor.setPlaying(true);
        // Stopped before logind answered.
        inhibitor.setPlaying(false);
        // The Inhibit call still reaches login1, so one more lock is recorded; waiting for it
        // gives the reply time to start on its way back.
        QTRY_COMPARE_WITH_TIMEOUT(m_login1.locks.size(), before + 1, 10000);
        // Lets the inhibitor receive and handle the reply before the checks that it let the lock
        // go.
        QTest::qWait(200);
        QVERIFY(!inhibitor.isHeld());
        QVERIFY(!m_login1.isHeld(int(before)));
    }
    // Once the inhibitor is destroyed, no recorded lock is held.
    QCOMPARE(m_login1.heldCount(), 0);
}

QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
