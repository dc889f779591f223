// The real program on the Linux desktop, as a listener's desktop meets it: a private session
// bus with a stand-in notification server, a private system bus with a stand-in logind, a
// loopback Icecast server with two channels and a private PulseAudio daemon, all started by
// this test. `playerctl` (the media keys' and sound menus' way in) reads the state and the
// song heard, plays, stops, goes to the next channel and sets the volume; a second launch
// raises the first and ends; Quit ends the program the way "Выход" does.
//
// The program runs from a copy in a temporary folder, which is then its settings folder.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include "fixtures/dbusdaemon.h"
#include "fixtures/icecastserver.h"
#include "fixtures/processes.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinklistener.h"
#include "standins.h"
#include "stations/catalog.h"

namespace {

constexpr int kChannel = 0;
constexpr int kNextChannel = 1;
constexpr double kTone = 440.0;
constexpr double kNextTone = 1000.0;
// Bounds for waiting on a loaded machine, not measures: a stream is heard within seconds and
// a title within a metadata interval (about a second at 128 kbps) after that.
constexpr int kWaitMs = 15000;
// Far below the heard tone.
constexpr double kSilentDb = -70.0;

const QString kStatusPlaying = QStringLiteral("Playing");
const QString kStatusStopped = QStringLiteral("Stopped");

QString channelName(int masterIndex) {
    return QString::fromUtf8(stations::catalog()[std::size_t(masterIndex)].name);
}

}  // namespace

// What a sound menu hears: the player interface's PropertiesChanged signals, in order.
class PropertiesWatch : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> changes;

    bool watch(QDBusConnection bus) {
        return bus.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"),
                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                           SLOT(changed(QString, QVariantMap, QStringList)));
    }
    // The last value announced for `property`, a nested map (Metadata) unpacked.
    QVariant last(const QString& property) const {
        for (qsizetype i = changes.size() - 1; i >= 0; --i) {
            const QVariant value = changes[i].value(property);
            if (!value.isValid())
                continue;
            if (value.canConvert<QDBusArgument>())
                return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
            return value;
        }
        return {};
    }

public slots:
    void changed(const QString& interface, const QVariantMap& properties, const QStringList&) {
        if (interface == QLatin1String("org.mpris.MediaPlayer2.Player"))
            changes.append(properties);
    }
};

class TestDesktopProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void statusAndTheSongHeard();
    void noticesReplaceEachOther();
    void stopAndPlayHoldTheSleepLock();
    void nextChannel();
    void volumeIsTheSlider();
    void secondLaunchRaisesTheFirstAndEnds();
    void secondLaunchAsksTheOwnerToRaise();
    void quitEndsLikeExit();

private:
    QProcessEnvironment environment(const QString& sessionBus) const;
    // playerctl against the program; its trimmed output.
    QString playerctl(const QStringList& arguments) const;
    // Starts the program copied into `dir` on `sessionBus`; false when it does not start.
    bool launch(QProcess& process, const QTemporaryDir& dir, const QString& sessionBus) const;
    bool silent() const;

    fixtures::PulseServer m_pulse;
    sinklistening::SinkListener m_sink{m_pulse};
    fixtures::IcecastServer m_icecast;
    fixtures::DBusDaemon m_session{fixtures::DBusDaemon::Kind::Session};
    fixtures::DBusDaemon m_system{fixtures::DBusDaemon::Kind::System};
    standins::NotificationServer m_notices;
    standins::Login1 m_login1;
    PropertiesWatch m_watch;
    QTemporaryDir m_dir;
    QProcess m_radio;
};

QProcessEnvironment TestDesktopProcess::environment(const QString& sessionBus) const {
    // The PulseAudio fixture has put its variables into this process's environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_system.address());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("xdg")));
    return env;
}

QString TestDesktopProcess::playerctl(const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(environment(m_session.address()));
    process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=zarlo_radio")} + arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return QStringLiteral("(playerctl did not answer)");
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool TestDesktopProcess::launch(QProcess& process, const QTemporaryDir& dir, const QString& sessionBus) const {
    const QString program = dir.filePath(QStringLiteral("radio"));
    if (!QFile::exists(program) && !QFile::copy(QStringLiteral(RADIO_EXECUTABLE), program))
        return false;
    fixtures::dieWithParent(process);
    process.setProcessEnvironment(environment(sessionBus));
    process.setWorkingDirectory(dir.path());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
    return process.waitForStarted(5000);
}

bool TestDesktopProcess::silent() const {
    const std::vector<float> heard = m_sink.record(sinklistening::kMeasureMs);
    return !heard.empty() && fixtures::levelDb(heard, -1) < kSilentDb;
}

void TestDesktopProcess::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    m_icecast.setBurstSize(16384);
    QVERIFY2(m_icecast.start(), qPrintable(m_icecast.lastError()));
    QVERIFY2(m_icecast.addToneSource(stations::mount(kChannel, stations::Quality::K128), kTone),
             qPrintable(m_icecast.lastError()));
    QVERIFY2(m_icecast.addToneSource(stations::mount(kNextChannel, stations::Quality::K128), kNextTone),
             qPrintable(m_icecast.lastError()));
    QVERIFY2(m_session.start(), qPrintable(m_session.lastError()));
    QVERIFY2(m_system.start(), qPrintable(m_system.lastError()));
    QVERIFY(m_notices.serve(m_session.address(), QStringLiteral("notices")));
    QVERIFY(m_login1.serve(m_system.address(), QStringLiteral("login1")));
    QVERIFY(m_watch.watch(QDBusConnection::connectToBus(m_session.address(), QStringLiteral("watch"))));

    // The stored channel plays at start; the title balloon is on (offscreen there is no
    // tray, so it goes to the notification server).
    const QByteArray port = QByteArray::number(m_icecast.port());
    QFile config(m_dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Hosts]\nServer1=127.0.0.1:" + port + "\nServer2=127.0.0.1:" + port + "\nServer3=127.0.0.1:" + port
                 + "\n[sComboBox]\nsComboBox1ItemIndex=" + QByteArray::number(kChannel)
                 + "\n[Main]\nsCheckBox1Checked=1\nsCheckBox4Checked=1\n");
    config.close();
    QVERIFY(launch(m_radio, m_dir, m_session.address()));
}

void TestDesktopProcess::cleanupTestCase() {
    fixtures::endProcess(m_radio, SIGTERM, 10000);
    QDBusConnection::disconnectFromBus(QStringLiteral("notices"));
    QDBusConnection::disconnectFromBus(QStringLiteral("login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("watch"));
}

void TestDesktopProcess::statusAndTheSongHeard() {
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), kStatusPlaying, kWaitMs);
    QVERIFY(m_sink.hearTone(kTone, kWaitMs));
    const QString mount = stations::mount(kChannel, stations::Quality::K128);
    QVERIFY(m_icecast.setTitle(mount, QStringLiteral("Кино - Группа крови")));
    const QStringList format{QStringLiteral("metadata"), QStringLiteral("--format"),
                             QStringLiteral("{{artist}}|{{title}}|{{album}}")};
    QTRY_COMPARE_WITH_TIMEOUT(playerctl(format), QStringLiteral("Кино|Группа крови|") + channelName(kChannel),
                              kWaitMs);
    // The sound menus were told, without asking.
    QTRY_COMPARE_WITH_TIMEOUT(m_watch.last(QStringLiteral("Metadata")).toMap().value(QStringLiteral("xesam:title")),
                              QVariant(QStringLiteral("Группа крови")), kWaitMs);
    // playerctl quotes an object path.
    const QString trackId =
        playerctl({QStringLiteral("metadata"), QStringLiteral("--format"), QStringLiteral("{{mpris:trackid}}")})
            .remove(u'\'');
    QVERIFY2(trackId.startsWith(QStringLiteral("/org/zarlo/radio/track/")), qPrintable(trackId));
}

void TestDesktopProcess::noticesReplaceEachOther() {
    // The balloon of each title went to the notification server, each replacing the last.
    QTRY_VERIFY_WITH_TIMEOUT(!m_notices.notices.isEmpty()
                                 && m_notices.notices.last().summary == QStringLiteral("Кино - Группа крови"),
                             kWaitMs);
    const qsizetype before = m_notices.notices.size();
    QVERIFY(m_icecast.setTitle(stations::mount(kChannel, stations::Quality::K128), QStringLiteral("ДДТ - Осень")));
    QTRY_VERIFY_WITH_TIMEOUT(m_notices.notices.size() > before, kWaitMs);
    QCOMPARE(m_notices.notices.last().summary, QStringLiteral("ДДТ - Осень"));
    const uint firstId = m_notices.notices.first().id;
    for (qsizetype i = 1; i < m_notices.notices.size(); ++i)
        QCOMPARE(m_notices.notices.at(i).replacesId, firstId);
}

void TestDesktopProcess::stopAndPlayHoldTheSleepLock() {
    // Playing since the start: sleep is blocked by one lock.
    QTRY_COMPARE_WITH_TIMEOUT(m_login1.heldCount(), 1, kWaitMs);
    QCOMPARE(m_login1.locks.last().what, QStringLiteral("sleep"));
    QCOMPARE(m_login1.locks.last().mode, QStringLiteral("block"));

    playerctl({QStringLiteral("stop")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), kStatusStopped, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_watch.last(QStringLiteral("PlaybackStatus")).toString(), kStatusStopped, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_login1.heldCount(), 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(silent(), kWaitMs);

    // A radio stream cannot pause: Pause stops as well, and play-pause starts again.
    playerctl({QStringLiteral("play-pause")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), kStatusPlaying, kWaitMs);
    QVERIFY(m_sink.hearTone(kTone, kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(m_login1.heldCount(), 1, kWaitMs);
    playerctl({QStringLiteral("pause")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), kStatusStopped, kWaitMs);
    playerctl({QStringLiteral("play")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), kStatusPlaying, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_login1.heldCount(), 1, kWaitMs);
}

void TestDesktopProcess::nextChannel() {
    playerctl({QStringLiteral("next")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("album")}),
                              channelName(kNextChannel), kWaitMs);
    QVERIFY(m_sink.hearTone(kNextTone, kWaitMs));
    QCOMPARE(playerctl({QStringLiteral("status")}), kStatusPlaying);
    playerctl({QStringLiteral("previous")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("album")}),
                              channelName(kChannel), kWaitMs);
    QVERIFY(m_sink.hearTone(kTone, kWaitMs));
}

void TestDesktopProcess::volumeIsTheSlider() {
    QCOMPARE(playerctl({QStringLiteral("volume")}), QStringLiteral("0.500000"));
    playerctl({QStringLiteral("volume"), QStringLiteral("0.3")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("volume")}), QStringLiteral("0.300000"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_watch.last(QStringLiteral("Volume")).toDouble(), 0.3, kWaitMs);
    // Out of range: the slider's end.
    playerctl({QStringLiteral("volume"), QStringLiteral("1.7")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("volume")}), QStringLiteral("1.000000"), kWaitMs);
    playerctl({QStringLiteral("volume"), QStringLiteral("0.3")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("volume")}), QStringLiteral("0.300000"), kWaitMs);
    // The slider itself moved: the end of the program stores it (quitEndsLikeExit).
}

void TestDesktopProcess::secondLaunchRaisesTheFirstAndEnds() {
    QFile config(m_dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray before = config.readAll();
    config.close();

    QProcess second;
    QVERIFY(launch(second, m_dir, m_session.address()));
    QVERIFY2(second.waitForFinished(kWaitMs), "the second launch did not end");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The first one plays on, and nobody wrote its settings.
    QCOMPARE(m_radio.state(), QProcess::Running);
    QCOMPARE(playerctl({QStringLiteral("status")}), kStatusPlaying);
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(config.readAll(), before);
}

void TestDesktopProcess::secondLaunchAsksTheOwnerToRaise() {
    // On a bus of its own, this test owns the player's name and counts Raise calls: what a
    // second launch asks of the player it finds.
    fixtures::DBusDaemon bus;
    QVERIFY2(bus.start(), qPrintable(bus.lastError()));
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("owner"));
    QVERIFY(connection.isConnected());
    QVERIFY(connection.registerService(QStringLiteral("org.mpris.MediaPlayer2.zarlo_radio")));
    int raises = 0;
    // A virtual object answers every call on the path; only Raise is counted.
    struct Virtual : QDBusVirtualObject {
        int* count;
        explicit Virtual(int* c) : count(c) {}
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            if (message.member() == QLatin1String("Raise"))
                ++*count;
            connection.send(message.createReply());
            return true;
        }
    } owner(&raises);
    QVERIFY(connection.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), &owner));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess second;
    QVERIFY(launch(second, dir, bus.address()));
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, kWaitMs);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(raises, 1);
    // It ended before its start-up: not even a settings file was made.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Config.ini"))));
    connection.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
    QDBusConnection::disconnectFromBus(QStringLiteral("owner"));
}

void TestDesktopProcess::quitEndsLikeExit() {
    QDBusConnection bus = QDBusConnection::connectToBus(m_session.address(), QStringLiteral("caller"));
    QVERIFY(bus.isConnected());
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.zarlo_radio"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit")));
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QVERIFY2(m_radio.waitForFinished(kWaitMs), "Quit did not end the program");
    QCOMPARE(m_radio.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_radio.exitCode(), 0);
    // Ended the way "Выход" ends it: the settings were written, the volume as MPRIS set it.
    QFile config(m_dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray text = config.readAll();
    QVERIFY2(text.contains("[Volue]\nstrackbar1=30\n"), text.constData());
    // The lock went with the program, and the name is free again.
    QCOMPARE(m_login1.heldCount(), 0);
    QVERIFY(!bus.interface()->isServiceRegistered(QStringLiteral("org.mpris.MediaPlayer2.zarlo_radio")).value());
    QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
}

QTEST_GUILESS_MAIN(TestDesktopProcess)
#include "tst_desktopprocess.moc"
