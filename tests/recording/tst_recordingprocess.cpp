// The real program recording when its session ends: a portable install in a temporary
// folder plays a loopback Icecast channel into a private PulseAudio daemon, on an X server
// of its own (Xvfb) with an accessibility bus, through which the test presses the record
// control as assistive technology would. Then the whole process group of the program gets
// SIGTERM, as a logout sends it. The program must wait for the encoder, and the encoder
// must not die with the program: the MP3 is finished and decodes to its end.

#include <sys/prctl.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <optional>

#include "fixtures/icecastserver.h"
#include "fixtures/processes.h"
#include "fixtures/pulseserver.h"
#include "fixtures/stations.h"
#include "stations/catalog.h"
#include "tests/recording/mp3checks.h"

namespace {

// Bounds for waiting, not measures.
constexpr int kStartMs = 15000;
constexpr int kEndMs = 20000;
constexpr int kChannel = 0;
const QString kRecordControl = QStringLiteral("Начать запись/Стоп запись");
const QString kTitle = QStringLiteral("Сеанс - Последняя песня");

// True once the process has a handler for SIGTERM (bit 15 of SigCgt).
bool catchesSigterm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    const QRegularExpression sigCgt(QStringLiteral("^SigCgt:\\s*([0-9a-fA-F]+)$"),
                                    QRegularExpression::MultilineOption);
    bool ok = false;
    const qulonglong mask =
        sigCgt.match(QString::fromLatin1(status.readAll())).captured(1).toULongLong(&ok, 16);
    return ok && (mask & (1ULL << (SIGTERM - 1)));
}

// Reads a line a program prints when it is ready (a display number, a bus address).
std::optional<QByteArray> firstLine(QProcess& process) {
    QByteArray line;
    QElapsedTimer waited;
    waited.start();
    while (!line.endsWith('\n') && waited.elapsed() < kStartMs &&
           process.waitForReadyRead(kStartMs))
        line += process.readAllStandardOutput();
    return line.endsWith('\n') ? std::optional<QByteArray>(line.trimmed()) : std::nullopt;
}

// Children of the object `path` of `service` on the accessibility bus.
QList<QDBusObjectPath> childrenOf(QDBusConnection& bus, const QString& service,
                                  const QString& path) {
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren")));
    QList<QDBusObjectPath> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return found;
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString owner;
        QDBusObjectPath child;
        list.beginStructure();
        list >> owner >> child;
        list.endStructure();
        found << child;
    }
    list.endArray();
    return found;
}

QString accessibleName(QDBusConnection& bus, const QString& service, const QString& path) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
    const QDBusMessage reply = bus.call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().at(0).value<QDBusVariant>().variant().toString();
}

}  // namespace

class TestRecordingProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void recordingEndedWithTheSessionIsFinished();

private:
    // Presses the control named `name` of the program `pid` through the accessibility bus.
    bool press(qint64 pid, const QString& name);

    std::unique_ptr<QTemporaryDir> m_runtime;
    fixtures::PulseServer m_pulse;
    fixtures::IcecastServer m_icecast;
    QProcess m_xvfb;
    QProcess m_sessionBus;
    QProcess m_a11yLauncher;
    QString m_display;
    QString m_sessionAddress;
    QString m_mount;
};

void TestRecordingProcess::initTestCase() {
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    m_icecast.setBurstSize(16384);
    QVERIFY2(m_icecast.start(), qPrintable(m_icecast.lastError()));
    m_mount = stations::mount(kChannel, stations::Quality::K128);
    QVERIFY2(fixtures::addCatalogTone(m_icecast, kChannel, stations::Quality::K128, 440),
             qPrintable(m_icecast.lastError()));
    QVERIFY(m_icecast.setTitle(m_mount, kTitle));

    fixtures::dieWithParent(m_xvfb);
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    const auto display = firstLine(m_xvfb);
    QVERIFY2(display, "Xvfb did not start");
    m_display = u':' + QString::fromLatin1(*display);

    fixtures::dieWithParent(m_sessionBus);
    m_sessionBus.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
    const auto address = firstLine(m_sessionBus);
    QVERIFY2(address, "the session bus did not start");
    m_sessionAddress = QString::fromLatin1(*address);

    // The launcher starts the accessibility bus (and, on demand, the registry): one process
    // group, so that the whole of it can be ended.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_a11yLauncher.setProcessEnvironment(env);
    m_a11yLauncher.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_a11yLauncher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                         {QStringLiteral("--launch-immediately")});
    QVERIFY2(m_a11yLauncher.waitForStarted(kStartMs),
             "at-spi-bus-launcher (at-spi2-core) did not start");
}

void TestRecordingProcess::cleanupTestCase() {
    if (m_a11yLauncher.processId() > 0) ::kill(-pid_t(m_a11yLauncher.processId()), SIGTERM);
    m_a11yLauncher.waitForFinished(5000);
    for (QProcess* process : {&m_sessionBus, &m_xvfb})
        fixtures::endProcess(*process, SIGTERM, 5000);
    m_icecast.stop();
    m_pulse.stop();
}

bool TestRecordingProcess::press(qint64 pid, const QString& name) {
    QDBusConnection session =
        QDBusConnection::connectToBus(m_sessionAddress, QStringLiteral("session"));
    const QDBusMessage reply = session.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    QDBusConnection a11y =
        QDBusConnection::connectToBus(reply.arguments().at(0).toString(), QStringLiteral("a11y"));

    // The program's name on the bus, then a walk of its tree to the control. The program
    // registers its windows a moment after it shows them.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kStartMs) {
        for (const QString& service : a11y.interface()->registeredServiceNames().value()) {
            if (!service.startsWith(u':') || a11y.interface()->servicePid(service).value() != pid)
                continue;
            QList<QString> queue{QStringLiteral("/org/a11y/atspi/accessible/root")};
            QSet<QString> seen;
            while (!queue.isEmpty()) {
                const QString path = queue.takeFirst();
                if (seen.contains(path)) continue;
                seen.insert(path);
                if (accessibleName(a11y, service, path) == name) {
                    QDBusMessage doAction = QDBusMessage::createMethodCall(
                        service, path, QStringLiteral("org.a11y.atspi.Action"),
                        QStringLiteral("DoAction"));
                    doAction << 0;
                    const QDBusMessage done = a11y.call(doAction);
                    return done.type() == QDBusMessage::ReplyMessage &&
                           done.arguments().value(0).toBool();
                }
                for (const QDBusObjectPath& child : childrenOf(a11y, service, path))
                    queue << child.path();
            }
        }
        QTest::qWait(200);
    }
    return false;
}

void TestRecordingProcess::recordingEndedWithTheSessionIsFinished() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("radio"));
    QVERIFY(QFile::copy(QStringLiteral(RADIO_EXECUTABLE), program));
    // A portable install: the encoder link beside the program, as the build makes it.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("resources")));
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    QVERIFY2(!lame.isEmpty(), "lame is not installed");
    QVERIFY(QFile::link(lame, dir.filePath(QStringLiteral("resources/recording"))));
    const QString folder = dir.filePath(QStringLiteral("Записи"));
    {
        QFile config(dir.filePath(QStringLiteral("Config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(
            fixtures::hostsSection({m_icecast.port()}) +
            "[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\n[sDir]\nsDir=" +
            folder.toUtf8() + "\n");
    }

    QProcess radio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("xdg")));
    radio.setProcessEnvironment(env);
    radio.setWorkingDirectory(dir.path());
    radio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A session of its own: its process group is what a logout signals.
    radio.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    radio.start(program, {});
    QVERIFY2(radio.waitForStarted(kStartMs), qPrintable(radio.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(catchesSigterm(radio.processId()), kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_icecast.listeners(m_mount) >= 1, kStartMs);

    QVERIFY2(press(radio.processId(), kRecordControl),
             "the record control was not found or not pressed");
    const QString file = folder + u'/' + QString::fromUtf8(stations::catalog()[kChannel].name) +
                         u'/' + kTitle + QStringLiteral(".mp3");
    // A few seconds of the song written.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 40000, kStartMs);

    QCOMPARE(::kill(-pid_t(radio.processId()), SIGTERM), 0);
    QVERIFY2(radio.waitForFinished(kEndMs), "the program did not end on the signal");
    QCOMPARE(radio.exitStatus(), QProcess::NormalExit);
    QCOMPARE(radio.exitCode(), 0);
    // The program waited for its encoder: nothing writes the file any more.
    QVERIFY(!mp3checks::encoderWrites(file));

    // The encoder finished the file: its closing header is in the first frame, and the
    // whole of it decodes without an error.
    QFile mp3(file);
    QVERIFY(mp3.open(QIODevice::ReadOnly));
    const QByteArray head = mp3.read(4096);
    QVERIFY2(head.contains("Xing") || head.contains("Info"),
             "the encoder's closing header is missing");
    const auto audio = mp3checks::decodeCleanly(file);
    QVERIFY2(audio, "the file does not decode cleanly to its end");
    QVERIFY2(audio->size() / 2 > 44100 * 2,
             qPrintable(QString::number(double(audio->size() / 2) / 44100)));
    QCOMPARE(mp3checks::tags(file).value(QStringLiteral("title")),
             QStringLiteral("Последняя песня"));
}

QTEST_GUILESS_MAIN(TestRecordingProcess)
#include "tst_recordingprocess.moc"
