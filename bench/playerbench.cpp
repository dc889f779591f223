// playerbench: times zplay against other players on the same loopback stream and sink.
//
// It starts a private PulseAudio daemon with a null sink and an Icecast server with a
// 128 kbps MP3 tone mount (default burst) with a title, then per player:
//   latency  launch to the first non-silent sample recorded at the sink (median of --runs);
//   cpu      utime + stime from /proc/PID/stat after --seconds (30) of playback (also from 5 s on,
//            start-up left out), and peak RSS
//            (VmHWM from /proc/PID/status, read before the player is stopped), median of
//            --cpu-runs. With --smaps DIR the player's /proc/PID/smaps of that moment is kept
//            there too, one file per run (bench/smapssum.py adds it up per library). The
//            recording of each run is checked for the tone and for dropouts.
// Each round also times a bare client (a socket that sends the request and waits for the
// first audio byte): no player can sound before the server sends audio.
// Results are printed as Markdown tables. VLC refuses root: as root it runs as the user
// given by --vlc-user (default "zbench"), which must exist.
//
// The whole program (--radio PATH) runs from a copy in a folder of its own whose Config.ini
// points the first stream server at the test server and plays channel 0 (the c18_4 mount) at
// start: "radio" offscreen with its window shown, "radio in tray" offscreen started in the
// tray (there is no tray offscreen, so the window is minimised: nothing of it can be seen),
// "radio on Xvfb" with its main page shown on an X server of the bench's own. Audacious runs
// with its Qt interface offscreen (`audacious -Q URL`) and a home folder of its own;
// "audacious-vis" runs it on the same X server with its Qt spectrum analyser plugin enabled
// in another home folder, the peer of the whole program drawing its spectrum. Every player
// gets a private session bus, as on a desktop.
//
// Usage: playerbench [--zplay PATH] [--radio PATH] [--runs N] [--cpu-runs N] [--seconds S]
//                    [--players a,b] [--vlc-user U] [--smaps DIR]
// Players: zplay (also with --eq --fft), mpv, mplayer, cvlc, audacious, audacious-vis, radio
// (offscreen, in the tray and on Xvfb).

#include "fixtures/dbusdaemon.h"
#include "fixtures/icecastserver.h"
#include "fixtures/processes.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "fixtures/toneanalysis.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr double kToneHz = 1000;
// The tone peaks at about 0.125; this is far above the silence of a stopped sink.
constexpr float kSoundThreshold = 0.01f;
constexpr int kFirstSoundTimeoutMs = 15000;
constexpr int kPollMs = 5;
// Quiet time between runs, so that the next run starts from a silent sink.
constexpr int kSettleMs = 500;
// Start-up is over by then (the whole program's included); CPU from here on is playing alone.
constexpr int kSteadyFromS = 5;

struct Player {
    QString name;
    QString program;
    QStringList arguments;  // the stream URL is appended, unless `radio`
    bool asOtherUser = false;
    // The whole program: no URL argument; it plays the stored channel from its folder.
    bool radio = false;
    // Extra lines of Config.ini's [Main] section (the whole program only).
    QByteArray mainSettings;
    QStringList environment;  // "NAME=value"
};

struct Usage {
    bool ok = false;
    double cpuSeconds = 0;
    // From kSteadyFromS after launch to the end: playing, start-up left out.
    double steadyCpuSeconds = 0;
    double peakRssMb = 0;
    double toneLevelDb = fixtures::kSilenceDb;
    int gaps = 0;         // silences inside the continuous tone: dropouts
    double gapMs = 0;
};

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Silences longer than 2 ms between the first and the last sound of a recording of a
// continuous tone (shorter ones are the tone's own zero crossings). Each is also written to
// stderr with where it ended, counted from the first sound.
void countGaps(const std::vector<float>& samples, Usage* usage)
{
    constexpr std::size_t kMinGap = 88;
    std::optional<std::size_t> firstSound;
    std::optional<std::size_t> lastSound;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        if (std::fabs(samples[i]) <= kSoundThreshold && std::fabs(samples[i + 1]) <= kSoundThreshold)
            continue;
        const std::size_t frame = i / 2;
        if (lastSound && frame - *lastSound > kMinGap) {
            const double ms = double(frame - *lastSound) / fixtures::kSampleRate * 1000;
            ++usage->gaps;
            usage->gapMs += ms;
            std::fprintf(stderr, "gap of %.1f ms ending %.3f s into the recording, %.3f s after the first sound\n",
                         ms, double(frame) / fixtures::kSampleRate, double(frame - *firstSound) / fixtures::kSampleRate);
        }
        if (!firstSound)
            firstSound = frame;
        lastSound = frame;
    }
}

const QString kAudaciousSpectrum = QStringLiteral("/usr/lib/x86_64-linux-gnu/audacious/Visualization/qt-spectrum.so");

// Audacious keeps which plugins are enabled in its plugin registry; an entry whose stamp
// matches the file is taken as it stands and the rest are scanned in beside it. Its Qt
// interface docks an enabled visualisation in the main window, where it draws while playing.
bool enableAudaciousSpectrum(const QString& home)
{
    const QFileInfo plugin(kAudaciousSpectrum);
    if (!plugin.exists() || !QDir(home).mkpath(QStringLiteral(".config/audacious")))
        return false;
    QFile registry(home + QStringLiteral("/.config/audacious/plugin-registry"));
    if (!registry.open(QIODevice::WriteOnly))
        return false;
    registry.write("format 11\nvis " + QFile::encodeName(kAudaciousSpectrum) + "\nstamp "
                   + QByteArray::number(plugin.lastModified().toSecsSinceEpoch())
                   + "\nversion 48\nflags 2\nname Spectrum Analyzer\ndomain audacious-plugins\npriority 0\n"
                     "about 0\nconfig 0\nenabled 1\n");
    return true;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

class Bench {
public:
    Bench(fixtures::PulseServer& pulse, QString vlcUser, QString sessionBus, quint16 streamPort)
        : m_pulse(pulse), m_vlcUser(std::move(vlcUser)), m_sessionBus(std::move(sessionBus)), m_streamPort(streamPort)
    {
    }

    void keepSmapsIn(const QString& dir) { m_smapsDir = dir; }

    // The whole program's folder: a copy of the program and a Config.ini that plays channel 0
    // of the test server at start. Written anew before each run.
    bool prepareRadio(const Player& player)
    {
        if (!m_radioDir.isValid())
            return false;
        const QString program = m_radioDir.filePath(QStringLiteral("radio"));
        if (!QFile::exists(program) && !QFile::copy(player.program, program))
            return false;
        for (const QString& name : QDir(m_radioDir.path()).entryList({QStringLiteral("*.ini")}, QDir::Files))
            QFile::remove(m_radioDir.filePath(name));
        QFile config(m_radioDir.filePath(QStringLiteral("Config.ini")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write("[Hosts]\nServer1=127.0.0.1:" + QByteArray::number(m_streamPort)
                     + "\n[sComboBox]\nsComboBox1ItemIndex=0\nsComboBox2ItemIndex=0\n[Main]\nsCheckBox1Checked=1\n"
                     + player.mainSettings);
        return true;
    }

    bool prepareOtherUser()
    {
        const passwd* user = ::getpwnam(m_vlcUser.toLocal8Bit().constData());
        if (!user)
            return false;
        m_uid = user->pw_uid;
        m_gid = user->pw_gid;
        // The other user must reach the daemon's socket and client config.
        const QString dir = QFileInfo(m_pulse.serverAddress().mid(int(qstrlen("unix:")))).path();
        ::chmod(QFile::encodeName(dir).constData(), 0711);
        ::chmod(QFile::encodeName(dir + QStringLiteral("/client.conf")).constData(), 0644);
        // And the session bus's socket.
        const QString busSocket = m_sessionBus.section(QLatin1String("unix:path="), 1).section(u',', 0, 0);
        ::chmod(QFile::encodeName(QFileInfo(busSocket).path()).constData(), 0711);
        if (!m_home.isValid())
            return false;
        return ::chown(QFile::encodeName(m_home.path()).constData(), m_uid, m_gid) == 0;
    }

    void launch(QProcess& process, const Player& player, const QString& url)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBus);
        for (const QString& variable : player.environment)
            env.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        fixtures::dieWithParent(process);
        QStringList arguments = player.arguments;
        if (player.radio) {
            if (!prepareRadio(player))
                return;
            process.setWorkingDirectory(m_radioDir.path());
            process.setProcessEnvironment(env);
            process.start(m_radioDir.filePath(QStringLiteral("radio")), arguments);
            return;
        }
        arguments << url;
        if (player.asOtherUser && ::geteuid() == 0) {
            env.insert(QStringLiteral("HOME"), m_home.path());
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            process.setProcessEnvironment(env);
            // setpriv execs the player, so the process id is the player's.
            process.start(QStringLiteral("setpriv"),
                          QStringList{QStringLiteral("--reuid=%1").arg(m_uid), QStringLiteral("--regid=%1").arg(m_gid),
                                      QStringLiteral("--init-groups"), QStringLiteral("--pdeathsig=KILL"),
                                      QStringLiteral("--"), player.program}
                              + arguments);
        } else {
            process.setProcessEnvironment(env);
            process.start(player.program, arguments);
        }
    }

    // Seconds from connecting to the first body byte of the answer, for a bare HTTP client.
    static std::optional<double> serverFirstByte(const QString& address)
    {
        const QUrl url(address);
        QTcpSocket socket;
        QElapsedTimer clock;
        clock.start();
        socket.connectToHost(url.host(), quint16(url.port(80)));
        if (!socket.waitForConnected(kFirstSoundTimeoutMs))
            return std::nullopt;
        socket.write(QStringLiteral("GET %1 HTTP/1.0\r\nHost: %2\r\nIcy-MetaData: 1\r\n\r\n")
                         .arg(url.path(), url.host())
                         .toLatin1());
        QByteArray received;
        while (clock.elapsed() < kFirstSoundTimeoutMs && socket.waitForReadyRead(kFirstSoundTimeoutMs)) {
            received += socket.readAll();
            const qsizetype headersEnd = received.indexOf("\r\n\r\n");
            if (headersEnd >= 0 && received.size() > headersEnd + 4)
                return double(clock.nsecsElapsed()) / 1e9;
        }
        return std::nullopt;
    }

    // Seconds from launch to the first sound at the sink, or nullopt.
    std::optional<double> firstSound(const Player& player, const QString& url)
    {
        fixtures::SinkRecorder recorder;
        if (!recorder.start(m_pulse)) {
            out() << "recorder: " << recorder.lastError() << Qt::endl;
            return std::nullopt;
        }
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        launch(process, player, url);
        std::optional<double> result;
        while (clock.elapsed() < kFirstSoundTimeoutMs) {
            const std::vector<float> samples = recorder.snapshot();
            const double now = double(clock.nsecsElapsed()) / 1e9;
            if (const auto frame = fixtures::firstSoundFrame(samples, kSoundThreshold)) {
                // The recording runs at the sink's clock: the sound was heard as long before
                // now as the samples recorded after it last.
                const double after = double(samples.size() / 2 - *frame) / fixtures::kSampleRate;
                result = now - after;
                break;
            }
            if (process.state() == QProcess::NotRunning)
                break;
            QThread::msleep(kPollMs);
        }
        // The whole program saves its settings at the end, which takes longer than a player's.
        fixtures::endProcess(process, SIGTERM, 10000);
        recorder.stop();
        QThread::msleep(kSettleMs);
        return result;
    }

    Usage usage(const Player& player, const QString& url, int seconds)
    {
        Usage usage;
        fixtures::SinkRecorder recorder;
        if (!recorder.start(m_pulse))
            return usage;
        std::fprintf(stderr, "%s: recording from %s\n", qPrintable(player.name),
                     qPrintable(QDateTime::currentDateTimeUtc().toString(QStringLiteral("HH:mm:ss.zzz"))));
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        launch(process, player, url);
        if (!process.waitForStarted(5000))
            return usage;
        const qint64 pid = process.processId();
        const int steadyFrom = std::min(kSteadyFromS, seconds - 1);
        QThread::sleep(steadyFrom);
        const double atSteady = cpuSeconds(pid);
        QThread::sleep(seconds - steadyFrom);
        if (process.state() == QProcess::Running) {
            usage.cpuSeconds = cpuSeconds(pid);
            usage.steadyCpuSeconds = usage.cpuSeconds - atSteady;
            usage.peakRssMb = peakRssMb(pid);
            keepSmaps(pid, player.name);
            usage.ok = usage.cpuSeconds >= 0 && usage.peakRssMb > 0;
        }
        fixtures::endProcess(process, SIGTERM, 10000);
        const std::vector<float> heard = recorder.stop();
        // The last 5 s must carry the tone, or the player was not really playing.
        const std::size_t tail = std::min<std::size_t>(heard.size(), 2 * 5 * 44100);
        countGaps(heard, &usage);
        usage.toneLevelDb = fixtures::toneLevelDb(std::vector<float>(heard.end() - std::ptrdiff_t(tail), heard.end()), -1, kToneHz);
        QThread::msleep(kSettleMs);
        return usage;
    }

private:
    static double cpuSeconds(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray line = stat.readAll();
        // Fields after the command name, which is in parentheses and may hold spaces.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // utime and stime are fields 14 and 15 of the whole line, 12 and 13 here (0-based 11, 12).
        if (fields.size() < 13)
            return -1;
        const double ticks = double(::sysconf(_SC_CLK_TCK));
        return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
    }

    void keepSmaps(qint64 pid, const QString& playerName)
    {
        if (m_smapsDir.isEmpty())
            return;
        QString name = playerName;
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        name.remove(QRegularExpression(QStringLiteral("^-|-$")));
        const QString target = QStringLiteral("%1/%2-%3.smaps").arg(m_smapsDir, name).arg(++m_smapsKept);
        QFile source(QStringLiteral("/proc/%1/smaps").arg(pid));
        QFile copy(target);
        if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly) || copy.write(source.readAll()) < 0)
            std::fprintf(stderr, "smaps of %s not kept in %s\n", qPrintable(playerName), qPrintable(target));
    }

    static double peakRssMb(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
        return 0;
    }

    fixtures::PulseServer& m_pulse;
    QString m_vlcUser;
    QString m_sessionBus;
    quint16 m_streamPort = 0;
    QTemporaryDir m_radioDir;
    QString m_smapsDir;
    int m_smapsKept = 0;
    QTemporaryDir m_home;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString zplay;
    QString radio;
    int runs = 5;
    int seconds = 30;
    int cpuRuns = 3;
    QStringList wanted{QStringLiteral("zplay"), QStringLiteral("mpv"), QStringLiteral("mplayer"), QStringLiteral("cvlc")};
    QString vlcUser = QStringLiteral("zbench");
    QString smapsDir;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--zplay"))
            zplay = args[i + 1];
        else if (args[i] == QLatin1String("--radio"))
            radio = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--cpu-runs"))
            cpuRuns = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--seconds"))
            seconds = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--players"))
            wanted = args[i + 1].split(QLatin1Char(','));
        else if (args[i] == QLatin1String("--vlc-user"))
            vlcUser = args[i + 1];
        else if (args[i] == QLatin1String("--smaps"))
            smapsDir = args[i + 1];
    }
    if ((zplay.isEmpty() && wanted.contains(QStringLiteral("zplay")))
        || (radio.isEmpty() && wanted.contains(QStringLiteral("radio")))) {
        std::fprintf(stderr, "usage: playerbench [--zplay PATH] [--radio PATH] [--runs N] [--cpu-runs N] [--seconds S] "
                             "[--players a,b] [--vlc-user U] [--smaps DIR]\n");
        return 1;
    }

    fixtures::PulseServer pulse;
    if (!pulse.start()) {
        std::fprintf(stderr, "pulseaudio: %s\n", qPrintable(pulse.lastError()));
        return 2;
    }
    fixtures::IcecastServer icecast;
    if (!icecast.start() || !icecast.addToneSource(QStringLiteral("c18_4"), kToneHz, 128)) {
        std::fprintf(stderr, "icecast: %s\n", qPrintable(icecast.lastError()));
        return 2;
    }
    const QString url = icecast.url(QStringLiteral("c18_4"));
    // A title as the service sends them, long enough to scroll through the whole window.
    icecast.setTitle(QStringLiteral("c18_4"), QStringLiteral("Исполнитель с длинным именем - Песня, название которой шире окна"));
    fixtures::DBusDaemon sessionBus;
    if (!sessionBus.start()) {
        std::fprintf(stderr, "dbus-daemon: %s\n", qPrintable(sessionBus.lastError()));
        return 2;
    }
    // An X server for the players shown on a display, started only when such a run is wanted.
    QProcess xvfb;
    QString display;
    if (wanted.contains(QStringLiteral("radio")) || wanted.contains(QStringLiteral("audacious-vis"))) {
        fixtures::dieWithParent(xvfb);
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        while (xvfb.waitForStarted(5000) && !number.contains('\n') && waited.elapsed() < 15000
               && xvfb.state() == QProcess::Running) {
            xvfb.waitForReadyRead(200);
            number += xvfb.readAllStandardOutput();
        }
        if (number.contains('\n'))
            display = u':' + QString::fromLatin1(number.trimmed());
        else
            std::fprintf(stderr, "Xvfb did not start: the players on a display are left out\n");
    }

    // Audacious keeps its settings and playlist in a home folder of its own.
    QTemporaryDir audaciousHome;
    QTemporaryDir audaciousVisHome;
    if (wanted.contains(QStringLiteral("audacious-vis")) && !enableAudaciousSpectrum(audaciousVisHome.path()))
        std::fprintf(stderr, "audacious-vis: the spectrum plugin %s is missing\n", qPrintable(kAudaciousSpectrum));
    const QList<Player> all{
        {QStringLiteral("zplay"), zplay, {}, false, false, {}, {}},
        {QStringLiteral("zplay --eq --fft"), zplay, {QStringLiteral("--eq"), QStringLiteral("--fft")}, false, false, {}, {}},
        {QStringLiteral("mpv"), QStringLiteral("mpv"),
         {QStringLiteral("--no-config"), QStringLiteral("--no-video"), QStringLiteral("--ao=pulse")}, false, false, {}, {}},
        {QStringLiteral("mplayer"), QStringLiteral("mplayer"),
         {QStringLiteral("-quiet"), QStringLiteral("-ao"), QStringLiteral("pulse"), QStringLiteral("-novideo")}, false, false, {}, {}},
        {QStringLiteral("cvlc"), QStringLiteral("cvlc"),
         {QStringLiteral("-A"), QStringLiteral("pulse"), QStringLiteral("--no-video")}, true, false, {}, {}},
        {QStringLiteral("audacious -Q (offscreen)"), QStringLiteral("audacious"), {QStringLiteral("-Q")}, false, false, {},
         {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("HOME=") + audaciousHome.path()}},
        {QStringLiteral("audacious-vis -Q on Xvfb (spectrum shown)"), QStringLiteral("audacious"), {QStringLiteral("-Q")},
         false, false, {},
         {QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=") + display,
          QStringLiteral("HOME=") + audaciousVisHome.path()}},
        {QStringLiteral("radio (offscreen)"), radio, {}, false, true, {}, {QStringLiteral("QT_QPA_PLATFORM=offscreen")}},
        {QStringLiteral("radio in tray (offscreen)"), radio, {}, false, true, "sCheckBox3Checked=1\n",
         {QStringLiteral("QT_QPA_PLATFORM=offscreen")}},
        {QStringLiteral("radio on Xvfb (main page shown)"), radio, {}, false, true, {},
         {QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=") + display}},
    };
    QList<Player> players;
    for (const Player& player : all) {
        if (wanted.contains(player.name.section(QLatin1Char(' '), 0, 0))
            && !(player.name.contains(QLatin1String("Xvfb")) && display.isEmpty()))
            players << player;
    }

    Bench bench(pulse, vlcUser, sessionBus.address(), icecast.port());
    if (!smapsDir.isEmpty() && QDir().mkpath(smapsDir))
        bench.keepSmapsIn(QDir(smapsDir).absolutePath());
    if (wanted.contains(QStringLiteral("cvlc")) && ::geteuid() == 0 && !bench.prepareOtherUser()) {
        std::fprintf(stderr, "user %s missing: cvlc left out\n", qPrintable(vlcUser));
        players.removeIf([](const Player& p) { return p.asOtherUser; });
    }

    out() << "Stream: " << url << " (MP3 128 kbps, " << kToneHz << " Hz tone, Icecast default burst)\n\n";
    // Rounds go through every player in turn, so that a change of machine load during the
    // run falls on all of them alike.
    std::vector<std::vector<double>> times(std::size_t(players.size()));
    std::vector<int> silent(std::size_t(players.size()), 0);
    std::vector<double> serverTimes;
    int serverSilent = 0;
    for (int run = 0; run < runs; ++run) {
        if (const auto t = Bench::serverFirstByte(url))
            serverTimes.push_back(*t);
        else
            ++serverSilent;
        QThread::msleep(kSettleMs);
        for (qsizetype p = 0; p < players.size(); ++p) {
            if (const auto t = bench.firstSound(players[p], url))
                times[std::size_t(p)].push_back(*t);
            else
                ++silent[std::size_t(p)];
        }
    }
    out() << "### Launch to first sound at the sink (s), " << runs << " runs\n\n";
    out() << "| player | median | min | max | runs without sound |\n|---|---|---|---|---|\n";
    {
        const auto [lo, hi] = std::minmax_element(serverTimes.begin(), serverTimes.end());
        out() << "| (Icecast's first audio byte to a bare client) | " << QString::number(median(serverTimes), 'f', 3)
              << " | " << (serverTimes.empty() ? QString() : QString::number(*lo, 'f', 3)) << " | "
              << (serverTimes.empty() ? QString() : QString::number(*hi, 'f', 3)) << " | " << serverSilent << " |"
              << Qt::endl;
    }
    for (qsizetype p = 0; p < players.size(); ++p) {
        const std::vector<double>& t = times[std::size_t(p)];
        const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
        out() << "| " << players[p].name << " | " << QString::number(median(t), 'f', 3) << " | "
              << (t.empty() ? QString() : QString::number(*lo, 'f', 3)) << " | "
              << (t.empty() ? QString() : QString::number(*hi, 'f', 3)) << " | " << silent[std::size_t(p)] << " |" << Qt::endl;
    }

    std::vector<std::vector<Usage>> usages(std::size_t(players.size()));
    for (int run = 0; run < cpuRuns; ++run) {
        for (qsizetype p = 0; p < players.size(); ++p)
            usages[std::size_t(p)].push_back(bench.usage(players[p], url, seconds));
    }
    out() << "\n### CPU and peak RSS over " << seconds << " s from launch, median of " << cpuRuns << " runs\n\n";
    out() << "| player | CPU s (utime+stime) | CPU s, each run | CPU s from " << kSteadyFromS
          << " s on (playing only), each run | peak RSS MB (VmHWM) | tone at the sink, last 5 s (dBFS) "
             "| dropouts heard, all runs (total ms) | failed runs |\n|---|---|---|---|---|---|---|---|\n";
    for (qsizetype p = 0; p < players.size(); ++p) {
        std::vector<double> cpu;
        std::vector<double> rss;
        std::vector<double> level;
        QStringList each;
        QStringList eachSteady;
        int gaps = 0;
        double gapMs = 0;
        int failed = 0;
        for (const Usage& usage : usages[std::size_t(p)]) {
            gaps += usage.gaps;
            gapMs += usage.gapMs;
            if (!usage.ok) {
                ++failed;
                continue;
            }
            cpu.push_back(usage.cpuSeconds);
            rss.push_back(usage.peakRssMb);
            level.push_back(usage.toneLevelDb);
            each << QString::number(usage.cpuSeconds, 'f', 2);
            eachSteady << QString::number(usage.steadyCpuSeconds, 'f', 2);
        }
        out() << "| " << players[p].name << " | " << QString::number(median(cpu), 'f', 2) << " | "
              << each.join(QStringLiteral(", ")) << " | " << eachSteady.join(QStringLiteral(", ")) << " | "
              << QString::number(median(rss), 'f', 1) << " | "
              << QString::number(median(level), 'f', 1) << " | " << gaps << " (" << QString::number(gapMs, 'f', 0)
              << ") | " << failed << " |" << Qt::endl;
    }
    fixtures::endProcess(xvfb, SIGTERM, 5000);
    return 0;
}
