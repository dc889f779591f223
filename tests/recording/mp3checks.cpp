/*
 * Wraps the ffmpeg and ffprobe command-line tools. run starts a child process and keeps its output
 * only after a normal exit with code 0; decode asks ffmpeg for 32-bit float stereo at 44100 Hz,
 * and samplesOf turns those bytes into samples. encoderWrites scans /proc command lines instead,
 * and toneWindows classifies decoded samples in 441-frame windows.
 */
#include "tests/recording/mp3checks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstring>

#include "fixtures/toneanalysis.h"

namespace mp3checks {
namespace {

constexpr int kToolTimeoutMs = 30000;
constexpr std::size_t kWindowFrames = 441;  // 10 ms
// Quieter than this is no tone: the recordings' tones sit at about -10 dBFS.
constexpr double kAudibleDb = -40;

std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                              QByteArray* errors = nullptr) {
    QProcess process;
    process.start(program, arguments);
    // A timeout, a crash or a nonzero exit all count as failure. The error text is then never
    // read, so the caller's errors stay as they were.
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    if (errors) *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

std::optional<QByteArray> decode(const QString& path, QByteArray* errors) {
    return run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-f"),
                QStringLiteral("f32le"), QStringLiteral("-ar"), QStringLiteral("44100"),
                QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-")},
               errors);
}

std::vector<float> samplesOf(const QByteArray& raw) {
    // Trailing bytes short of a whole float are dropped: 10 bytes give 2 samples.
    std::vector<float> samples(std::size_t(raw.size()) / sizeof(float));
    if (!samples.empty())
        std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

}  // namespace

bool encoderWrites(const QString& path) {
    const QByteArray wanted = QFile::encodeName(path);
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        QFile cmdline(processes.next() + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        // cmdline holds each argument followed by a NUL, so splitting leaves an empty last element
        // and the path sits second to last.
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (args.size() >= 2 && args[args.size() - 2] == wanted)  // the last one is empty
            return true;
    }
    return false;
}

std::optional<std::vector<float>> decodeCleanly(const QString& path) {
    QByteArray errors;
    const auto raw = decode(path, &errors);
    // With -v error ffmpeg prints only errors, so any text on standard error rejects the file even
    // though the exit code was 0.
    if (!raw || !errors.trimmed().isEmpty()) return std::nullopt;
    return samplesOf(*raw);
}

std::vector<float> decodeWhatThereIs(const QString& path) {
    QByteArray errors;
    return samplesOf(decode(path, &errors).value_or(QByteArray()));
}

QMap<QString, QString> tags(const QString& path) {
    const auto json =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("format_tags"), QStringLiteral("-of"), QStringLiteral("json"), path});
    QMap<QString, QString> result;
    if (!json) return result;
    // A missing format or tags key yields an empty object, so such a file gives an empty map, just
    // as a failed run does.
    const QJsonObject found = QJsonDocument::fromJson(*json)
                                  .object()[QStringLiteral("format")]
                                  .toObject()[QStringLiteral("tags")]
                                  .toObject();
    for (auto it = found.begin(); it != found.end(); ++it)
        result.insert(it.key().toLower(), it.value().toString());
    return result;
}

std::vector<int> toneWindows(const std::vector<float>& samples, const std::vector<double>& tones) {
    std::vector<int> counts(tones.size(), 0);
    // start counts stereo frames of two floats each, so a window spans 882 floats; a last partial
    // window is ignored.
    for (std::size_t start = 0; (start + kWindowFrames) * 2 <= samples.size();
         start += kWindowFrames) {
        const std::vector<float> window(
            samples.begin() + std::ptrdiff_t(start * 2),
            samples.begin() + std::ptrdiff_t((start + kWindowFrames) * 2));
        const double level = fixtures::levelDb(window, -1);
        if (level < kAudibleDb) continue;
        std::size_t best = 0;
        double bestDb = fixtures::kSilenceDb;
        for (std::size_t t = 0; t < tones.size(); ++t) {
            const double db = fixtures::toneLevelDb(window, -1, tones[t]);
            if (db > bestDb) {
                bestDb = db;
                best = t;
            }
        }
        // The loudest tone must sit within 6 dB of the window's whole level: at -10 dB, a tone at
        // -14 dB counts and one at -20 dB does not. Ties keep the earlier tone because the
        // comparison above is strict.
        if (bestDb > level - 6) ++counts[best];
    }
    return counts;
}

}  // namespace mp3checks
