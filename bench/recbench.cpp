// recbench: what recording costs. The program's main window (TForm1, on the offscreen
// platform, with its timers, spectrum and title) plays a loopback Icecast MP3 mount into a
// PulseAudio null sink, and the recorder records the window's player with the real encoder,
// cut at each song heard as the window does; the station changes its title every
// --title-every seconds, so recordings are cut as on air. Each run measures, side by side:
//   playing    the program's CPU (utime + stime of this process) over --seconds of playback;
//   recording  the program's CPU over --seconds of playback while recording, and the CPU of
//              the encoder programs it started (reaped children) for the same time;
//   lame alone lame with the recorder's arguments, fed the same length of WAV through a pipe
//              as fast as it takes it, once per file the recording made.
// The target: the recording's cost, (recording − playing) + the encoder programs, is at most
// lame alone plus 5 % of the program's own CPU while playing. Medians of --runs runs.
//
// Usage: recbench [--seconds S] [--runs N] [--title-every S]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "app/tform1.h"
#include "audio/encode/wavheader.h"
#include "fixtures/icecastserver.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "playback/player.h"
#include "recording/encodercommand.h"
#include "recording/recorder.h"
#include "settings/paths.h"
#include "stations/catalog.h"

extern char** environ;

namespace {

constexpr int kChannel = 0;
constexpr double kToneHz = 1000;
constexpr int kRate = 44100;

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

double seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double cpuOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for `ms`, so the player, its timers and queued work go on.
void run(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits (bounded) until every encoder program we started has ended and been reaped (a
// zombie still counts), so their CPU is among the children's.
void waitForEncoders(const QString& program) {
    const QByteArray comm = QFile::encodeName(QFileInfo(program).fileName()).left(15);
    const QByteArray parent = QByteArray::number(getpid());
    for (int waited = 0; waited < 10000; waited += 50) {
        bool running = false;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            // "pid (comm) state ppid ..."
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            const QList<QByteArray> fields = line.mid(close + 2).split(' ');
            if (line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1) == comm &&
                fields.size() > 1 && fields[1] == parent)
                running = true;
        }
        if (!running) return;
        run(50);
    }
}

// CPU seconds of lame with the recorder's arguments on `secs` of the stream's tone.
std::optional<double> lameAlone(const QString& program, const QString& folder, double secs) {
    const qint64 frames = qint64(secs * kRate);
    // The header the engine sends its encoders.
    const auto header = audio::encode::wavHeader(kRate, 2, 16);
    QByteArray wav(reinterpret_cast<const char*>(header.data()), qsizetype(header.size()));
    wav.reserve(wav.size() + frames * 4);
    for (qint64 i = 0; i < frames; ++i) {
        // The mount's tone level: ffmpeg's sine source, about -21.5 dBFS peak.
        const auto v = qint16(std::lround(
            0.084 * 32767 * std::sin(2 * std::numbers::pi * kToneHz * double(i) / kRate)));
        for (int c = 0; c < 2; ++c) {
            wav.append(char(v & 0xFF));
            wav.append(char((v >> 8) & 0xFF));
        }
    }
    const recording::TrackTags tags{QStringLiteral("Bench"), QStringLiteral("Tone"),
                                    QStringLiteral("Bench"), QDate::currentDate()};
    const std::vector<std::string> argv =
        recording::encoderCommand(program, 0, tags, folder + QStringLiteral("/alone.mp3"));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return std::nullopt;
    }
    for (qsizetype at = 0; at < wav.size();) {
        const ssize_t n = write(fds[1], wav.constData() + at, std::size_t(wav.size() - at));
        if (n <= 0) break;
        at += n;
    }
    close(fds[1]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString list(const std::vector<double>& v, int decimals = 3) {
    QStringList parts;
    for (double x : v) parts << QString::number(x, 'f', decimals);
    return parts.join(QStringLiteral(", "));
}

int mp3Files(const QString& folder) {
    return int(QDir(folder).entryList({QStringLiteral("*.mp3")}, QDir::Files).size());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int secs = 30;
    int runs = 3;
    int titleEvery = 10;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--seconds"))
            secs = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--title-every"))
            titleEvery = args[i + 1].toInt();
    }
    if (secs <= 0 || runs <= 0 || titleEvery <= 0) {
        std::fprintf(stderr, "usage: recbench [--seconds S] [--runs N] [--title-every S]\n");
        return 2;
    }

    fixtures::PulseServer pulse;
    fixtures::IcecastServer icecast;
    icecast.setBurstSize(16000);
    QString mount = stations::mount(kChannel, stations::Quality::K128);
    while (mount.startsWith(u'/')) mount.remove(0, 1);
    if (!pulse.start() || !icecast.start() || !icecast.addToneSource(mount, kToneHz)) {
        std::fprintf(stderr, "fixtures: %s%s\n", qPrintable(pulse.lastError()),
                     qPrintable(icecast.lastError()));
        return 2;
    }
    fixtures::SinkRecorder listener;  // keeps the null sink at a sound card's pace
    if (!listener.start(pulse)) {
        std::fprintf(stderr, "no audio output\n");
        return 2;
    }
    int song = 0;
    icecast.setTitle(mount, QStringLiteral("Bench - Song %1").arg(++song));

    // The program's own settings: the test server's hosts, the channel played at start.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Записи"));
    {
        QFile config(dir.filePath(QStringLiteral("Config.ini")));
        if (!config.open(QIODevice::WriteOnly)) return 2;
        const QByteArray host = "127.0.0.1:" + QByteArray::number(icecast.port());
        config.write("[Hosts]\nServer1=" + host + "\nServer2=" + host + "\nServer3=" + host +
                     "\n[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\n");
    }
    settings::overrideFolder(dir.path());
    TForm1 form1;
    form1.show();
    recording::Recorder recorder(form1.player());
    QObject::connect(form1.player(), &playback::Player::songHeard, &recorder,
                     &recording::Recorder::CutRecording);
    recorder.setFolder(folder);
    const QString channelFolder =
        folder + u'/' + QString::fromUtf8(stations::catalog()[kChannel].name);
    const QString program = recording::defaultEncoderProgram();

    QTimer titles;
    QObject::connect(&titles, &QTimer::timeout, [&] {
        icecast.setTitle(mount, QStringLiteral("Bench - Song %1").arg(++song));
    });
    titles.start(titleEvery * 1000);
    run(3000);
    if (form1.player()->stream() == 0) {
        std::fprintf(stderr, "the stream did not open\n");
        return 2;
    }

    std::vector<double> playing, recording, encoders, alone, files;
    for (int r = 0; r < runs; ++r) {
        double start = cpuOf(RUSAGE_SELF);
        run(secs * 1000);
        playing.push_back(cpuOf(RUSAGE_SELF) - start);

        const double childrenBefore = cpuOf(RUSAGE_CHILDREN);
        const int filesBefore = mp3Files(channelFolder);
        start = cpuOf(RUSAGE_SELF);
        recorder.sButton3Click();
        run(secs * 1000);
        recorder.sButton3Click();
        recording.push_back(cpuOf(RUSAGE_SELF) - start);
        waitForEncoders(program);
        encoders.push_back(cpuOf(RUSAGE_CHILDREN) - childrenBefore);
        const int made = mp3Files(channelFolder) - filesBefore;
        files.push_back(made);

        // The encoder by itself: the same length of audio, in as many files.
        double lame = 0;
        for (int f = 0; f < made; ++f) {
            const auto one = lameAlone(program, dir.path(), double(secs) / made);
            if (!one) {
                std::fprintf(stderr, "lame alone failed\n");
                return 2;
            }
            lame += *one;
        }
        alone.push_back(lame);
    }
    titles.stop();

    out() << "Stream: " << icecast.url(mount) << " (MP3 128 kbps, " << kToneHz
          << " Hz tone, a new title every " << titleEvery << " s); " << secs << " s per measure, "
          << runs << " runs, quality entry 0 (preset medium)\n\n";
    out() << "| measure | median CPU s | each run |\n|---|---|---|\n";
    out() << "| program, playing | " << QString::number(median(playing), 'f', 3) << " | "
          << list(playing) << " |\n";
    out() << "| program, recording | " << QString::number(median(recording), 'f', 3) << " | "
          << list(recording) << " |\n";
    out() << "| encoder programs while recording | " << QString::number(median(encoders), 'f', 3)
          << " | " << list(encoders) << " |\n";
    out() << "| lame alone, same audio in as many files | "
          << QString::number(median(alone), 'f', 3) << " | " << list(alone) << " |\n";
    std::vector<double> cost;
    for (int r = 0; r < runs; ++r)
        cost.push_back(recording[std::size_t(r)] - playing[std::size_t(r)] +
                       encoders[std::size_t(r)]);
    const double budget = median(alone) + 0.05 * median(playing);
    out() << "\nRecording's cost (program recording − playing + encoders): median "
          << QString::number(median(cost), 'f', 3) << " s (" << list(cost)
          << "); budget, lame alone + 5 % of playing: " << QString::number(budget, 'f', 3)
          << " s: " << (median(cost) <= budget ? "met" : "not met") << ". The program's own extra: "
          << QString::number((median(recording) - median(playing)) / median(playing) * 100, 'f', 1)
          << " % of its CPU while playing; files per run: " << list(files, 0) << "\n";
    out().flush();
    form1.FormDestroy();
    settings::overrideFolder(QString());
    return 0;
}
