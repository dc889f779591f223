// The Debian package made by CPack from this build: its files and dependencies, and the
// program installed from it into an empty root (dpkg -x), started there. The installed
// program plays an Ogg channel, so its decoder module must load, and it must come from the
// installed tree; its settings go to the XDG folder, not beside the program; the autostart
// entry it writes names the installed icon.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

#include "fixtures/dbusdaemon.h"
#include "fixtures/icecastserver.h"
#include "fixtures/processes.h"
#include "fixtures/pulseserver.h"
#include "stations/catalog.h"

namespace {

// An upper bound on each wait for the running program (module mapped, bus name taken, Quit
// answered, exit), not a measure of how long these take.
constexpr int kWaitMs = 20000;
// An Ogg Vorbis channel: FFmpeg's module decodes it.
constexpr int kOggChannel = 1;

// Runs `program` and returns its standard output; nullopt when it fails.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments, int timeoutMs = 120000) {
    QProcess process;
    process.start(program, arguments);
    // Three outcomes count as failure: no end within timeoutMs, a crash, or a non-zero exit code.
    // Each is logged with the command line and standard error, and the nullopt makes
    // QVERIFY(run(...)) fail.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        // Killing only matters after a timeout; the short wait gives the killed process time to
        // end before its error output is read.
        process.kill();
        process.waitForFinished(2000);
        qWarning().noquote() << program << arguments.join(u' ') << "failed:" << process.readAllStandardError();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

}  // namespace

class TestPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void filesAndDependencies_data();
    void filesAndDependencies();
    void encoderLink();
    void desktopEntry();
    void installedProgramRunsFromItsRoot();

private:
    // One temporary folder holds everything the tests make: the cpack output in out, the unpacked
    // tree in root and the XDG configuration folder in xdg.
    QTemporaryDir m_dir;
    QString m_package;
    // The folder dpkg -x unpacked the package into; an installed file is m_root plus its path
    // inside the package.
    QString m_root;
};

void TestPackage::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QString out = m_dir.filePath(QStringLiteral("out"));
    // cpack builds from the configuration this build generated into out; if cpack fails, the whole
    // test case stops here.
    QVERIFY(run(QStringLiteral("cpack"), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                          QStringLiteral(CPACK_CONFIG), QStringLiteral("-B"), out}));
    const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    m_package = out + u'/' + debs.first();
    // Debian package files are named name_version_architecture.deb, so this prefix checks the name
    // and version and leaves the architecture open.
    QVERIFY2(debs.first().startsWith(QStringLiteral("zarlo-radio_4.9.1.0_")), qPrintable(debs.first()));
    m_root = m_dir.filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(m_root));
    // dpkg -x only unpacks the files; no maintainer scripts run and nothing is installed into the
    // system.
    QVERIFY(run(QStringLiteral("dpkg"), {QStringLiteral("-x"), m_package, m_root}));
}

void TestPackage::filesAndDependencies_data() {
    // One row per installed file, named by its path, so a failure names the missing file.
    QTest::addColumn<QString>("path");
    for (const char* path :
         {"usr/bin/zarlo-radio", "usr/lib/zarlo-radio/zarlo-audio-ffmpeg.so", "usr/share/zarlo-radio/Sounds/1.wav",
          "usr/share/zarlo-radio/Sounds/2.wav", "usr/share/zarlo-radio/Sounds/3.wav",
          "usr/share/zarlo-radio/icons/zarlo-radio.svg", "usr/share/applications/zarlo-radio.desktop",
          "usr/share/icons/hicolor/scalable/apps/zarlo-radio.svg",
          "usr/share/icons/hicolor/16x16/apps/zarlo-radio.png", "usr/share/icons/hicolor/48x48/apps/zarlo-radio.png",
          "usr/share/icons/hicolor/256x256/apps/zarlo-radio.png"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestPackage::filesAndDependencies() {
    QFETCH(QString, path);
    const QString listing =
        QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_package}).value_or(QByteArray()));
    // dpkg-deb -c ends each tar-style line with ./path; the leading space and the newline make the
    // whole path match, so a longer name sharing its start does not pass.
    QVERIFY2(listing.contains(QStringLiteral(" ./") + path + u'\n'), qPrintable(listing));
    QVERIFY(QFileInfo(m_root + u'/' + path).size() > 0);
    if (path.endsWith(QStringLiteral("bin/zarlo-radio")))
        QVERIFY(QFileInfo(m_root + u'/' + path).isExecutable());

    // The dependencies: the libraries the program links (found by dpkg-shlibdeps) and the
    // programs it runs.
    const QString depends = QString::fromUtf8(
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_package, QStringLiteral("Depends")})
            .value_or(QByteArray()));
    for (const char* package : {"lame", "dbus", "libqt6widgets6", "libqt6dbus6", "libqt6network6", "libcurl4",
                                "libmpg123-0", "libpulse0", "libavformat59"}) {
        // A name counts only as a whole entry of the comma-separated list: libpulse0 matches
        // "libpulse0 (>= 1.0)" but not "libpulse0-dev", and dbus does not match inside
        // "libdbus-1-3". A name given only as an alternative after "| " does not match either.
        QVERIFY2(depends.contains(QRegularExpression(QStringLiteral("(^|, )%1( |,|$)").arg(QLatin1String(package)))),
                 qPrintable(depends));
    }
}

// The recorder's encoder, among the installed resources: the system's lame, which the package
// depends on.
void TestPackage::encoderLink() {
    const QString listing =
        QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_package}).value_or(QByteArray()));
    // A symbolic link shows in the listing as path -> target, so this one line checks both where
    // the link is and its absolute target.
    QVERIFY2(listing.contains(QStringLiteral(" ./usr/share/zarlo-radio/recording -> /usr/bin/lame\n")),
             qPrintable(listing));
    // The unpacked link keeps its absolute target, so it names the host's /usr/bin/lame, not a
    // file under m_root.
    QCOMPARE(QFileInfo(m_root + QStringLiteral("/usr/share/zarlo-radio/recording")).symLinkTarget(),
             QStringLiteral("/usr/bin/lame"));
}

void TestPackage::desktopEntry() {
    QFile entry(m_root + QStringLiteral("/usr/share/applications/zarlo-radio.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // Whole lines are compared, so an entry such as Exec=zarlo-radio %U would not pass for
    // Exec=zarlo-radio.
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    for (const char* line : {"Type=Application", "Name=Интернет радио Zarlo", "Exec=zarlo-radio", "Icon=zarlo-radio",
                             "Categories=AudioVideo;Audio;Player;"})
        QVERIFY2(lines.contains(QString::fromUtf8(line)), line);
}

void TestPackage::installedProgramRunsFromItsRoot() {
    fixtures::PulseServer pulse;
    QVERIFY2(pulse.start(), qPrintable(pulse.lastError()));
    fixtures::IcecastServer icecast;
    QVERIFY2(icecast.start(), qPrintable(icecast.lastError()));
    // A 550 Hz tone at 128 kbps, encoded as Vorbis, on the mount of the channel that the settings
    // below select.
    QVERIFY2(icecast.addToneSource(stations::mount(kOggChannel, stations::Quality::K128), 550.0, 128,
                                   fixtures::IcecastServer::Codec::Vorbis),
             qPrintable(icecast.lastError()));
    fixtures::DBusDaemon bus;
    QVERIFY2(bus.start(), qPrintable(bus.lastError()));

    // An installed program keeps its settings in the XDG folder, even where it could write
    // beside itself (as root can).
    const QString xdg = m_dir.filePath(QStringLiteral("xdg"));
    QVERIFY(QDir().mkpath(xdg + QStringLiteral("/zarlo-radio")));
    QFile config(xdg + QStringLiteral("/zarlo-radio/Config.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    const QByteArray host = "127.0.0.1:" + QByteArray::number(icecast.port());
    // All three server entries point at the loopback Icecast server, and the stored channel is the
    // Ogg one. No [Volue] section is written here, so one found after Quit was written by the
    // program.
    config.write("[Hosts]\nServer1=" + host + "\nServer2=" + host + "\nServer3=" + host
                 + "\n[sComboBox]\nsComboBox1ItemIndex=" + QByteArray::number(kOggChannel)
                 + "\n[Main]\nsCheckBox1Checked=1\nsCheckBox6Checked=1\n");
    config.close();

    QProcess radio;
    fixtures::dieWithParent(radio);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg);
    radio.setProcessEnvironment(env);
    // Started from m_dir, not from usr/bin, so the later check for a Config.ini beside the program
    // does not depend on the working directory.
    radio.setWorkingDirectory(m_dir.path());
    radio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The absolute path inside the unpacked root; the autostart entry must name this same path.
    const QString program = m_root + QStringLiteral("/usr/bin/zarlo-radio");
    radio.start(program, {});
    QVERIFY2(radio.waitForStarted(5000), qPrintable(radio.errorString()));

    // Playing the Ogg channel loaded the decoder module of the installed tree.
    const QString module = QDir::cleanPath(m_root + QStringLiteral("/usr/lib/zarlo-radio/zarlo-audio-ffmpeg.so"));
    const auto mapped = [&radio] {
        // If the process has ended, the maps file does not open, and the empty text keeps the
        // retry going until kWaitMs.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(radio.processId()));
        return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(mapped().contains(module), "the installed decoder module was not loaded", kWaitMs);
    // A mapped module is not enough: the program must still be running, and the message gives its
    // exit code and status if it is not.
    QVERIFY2(radio.state() == QProcess::Running,
             qPrintable(QStringLiteral("the program ended with %1, status %2").arg(radio.exitCode()).arg(radio.exitStatus())));

    QDBusConnection caller = QDBusConnection::connectToBus(bus.address(), QStringLiteral("package-caller"));
    QVERIFY(caller.isConnected());
    // Quit is sent only once the program owns its MPRIS name on this bus; sent earlier, the call
    // would find no such service.
    QTRY_VERIFY_WITH_TIMEOUT(
        caller.interface()->isServiceRegistered(QStringLiteral("org.mpris.MediaPlayer2.zarlo_radio")).value(), kWaitMs);
    QDBusMessage quit = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.zarlo_radio"),
                                                       QStringLiteral("/org/mpris/MediaPlayer2"),
                                                       QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
    // Waits up to kWaitMs for the reply; on an error, the message gives its name and text and the
    // program's QProcess state.
    const QDBusMessage answer = caller.call(quit, QDBus::Block, kWaitMs);
    QVERIFY2(answer.type() == QDBusMessage::ReplyMessage,
             qPrintable(answer.errorName() + u' ' + answer.errorMessage() + QStringLiteral(", program ")
                        + QString::number(radio.state())));
    QDBusConnection::disconnectFromBus(QStringLiteral("package-caller"));
    // If Quit was answered but the program did not end, it is killed so it does not outlive the
    // test, and the test fails.
    if (!radio.waitForFinished(kWaitMs)) {
        fixtures::endProcess(radio, SIGKILL, 1000);
        QFAIL("the installed program did not end on Quit");
    }
    QCOMPARE(radio.exitCode(), 0);

    // Nothing was written beside the installed program, although a process run as root could write
    // there.
    QVERIFY(!QFile::exists(m_root + QStringLiteral("/usr/bin/Config.ini")));
    QVERIFY(config.open(QIODevice::ReadOnly));
    // A [Volue] section appears only if the program stored its settings on the way out, since the
    // file written above had none.
    QVERIFY(config.readAll().contains("[Volue]"));
    // The autostart entry runs the installed program and shows the installed icon.
    QFile entry(xdg + QStringLiteral("/autostart/zarlo-radio.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    // Exec names the program by the absolute path it was started from, so the entry starts this
    // installed copy.
    QVERIFY(lines.contains(QStringLiteral("Exec=") + program));
    // Cleaned in the same way, so a doubled separator in m_root's path does not make the
    // comparison fail.
    const QString icon = QDir::cleanPath(m_root + QStringLiteral("/usr/share/zarlo-radio/icons/zarlo-radio.svg"));
    QVERIFY2(lines.contains(QStringLiteral("Icon=") + icon), qPrintable(lines.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
