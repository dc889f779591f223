// The settings files when the program is killed. First as a session end that goes wrong: the
// real program is ended with SIGTERM and killed 0–40 ms later, again and again from the same
// files. Then with SIGKILL at random moments of the listener's saves, done over and over by
// the main window in a helper process. Every file must be, byte for byte, either the file as
// it was or the file as the save writes it: never empty, cut or a mix of the two.
//
// ZARLO_KILL_RUNS sets the kills per case (20 here; bench/reliability.sh runs 200), and
// ZARLO_KILL_SEED the random moments (printed, so a failure can be run again).

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <map>

#include "tests/app/runlength.h"
#include "tests/app/settingsactor.h"
#include "tests/audio/net/hostileserver.h"

namespace {

// Kills per case.
const int kRuns = probes::runLength("ZARLO_KILL_RUNS", 20);

using Files = std::map<QString, QByteArray>;  // file name in the folder, content

const QByteArray kClosedHosts = "[Hosts]\nServer1=127.0.0.1:9\nServer2=127.0.0.1:9\nServer3=127.0.0.1:9\n";
constexpr int kSignalCatchMs = 15000;
constexpr int kEndMs = 15000;
// The moment of the kill after SIGTERM, as a session that will not wait kills a program.
constexpr int kLatestKillMs = 40;

void lay(const QString& folder, const Files& files) {
    for (const auto& [name, bytes] : files) {
        QFile file(folder + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Temporary files of replacements that a kill interrupted: harmless, but counted.
int leftovers(const QString& folder) {
    return int(QDir(folder).entryList(QDir::Files).filter(QRegularExpression(QStringLiteral("\\.ini\\..+$"))).size());
}

// True once the process has a handler for SIGTERM: from then on a signal ends it the
// program's own way.
bool catchesSigterm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QRegularExpression sigCgt(QStringLiteral("^SigCgt:\\s*([0-9a-fA-F]+)$"), QRegularExpression::MultilineOption);
    bool ok = false;
    const qulonglong mask = sigCgt.match(QString::fromLatin1(status.readAll())).captured(1).toULongLong(&ok, 16);
    return ok && (mask & (1ULL << (SIGTERM - 1)));
}

void killNow(QProcess& process) {
    ::kill(pid_t(process.processId()), SIGKILL);
    process.waitForFinished(kEndMs);
}

}  // namespace

class TestSettingsKill : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void endKilledAfterSigterm();
    void saveKilled_data();
    void saveKilled();

private:
    // The program (a copy beside its settings, as a portable install) started in `folder`,
    // returned once its event loop runs: it has asked the web host for its first file.
    void startProgram(const QString& folder, QProcess& radio, const hostile::HostileServer& web);

    QRandomGenerator m_random;
};

void TestSettingsKill::initTestCase() {
    const quint32 seed = qEnvironmentVariableIsSet("ZARLO_KILL_SEED") ? quint32(qEnvironmentVariableIntValue("ZARLO_KILL_SEED"))
                                                                      : QRandomGenerator::global()->generate();
    m_random.seed(seed);
    qInfo("ZARLO_KILL_SEED=%u", seed);
}

void TestSettingsKill::startProgram(const QString& folder, QProcess& radio, const hostile::HostileServer& web) {
    const std::size_t asked = web.requests().size();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/xdg"));
    radio.setProcessEnvironment(env);
    radio.setWorkingDirectory(folder);
    // Hundreds of runs: their warnings (no audio server here) would bury the test's own.
    radio.setStandardErrorFile(QProcess::nullDevice());
    radio.start(folder + QStringLiteral("/radio"), {});
    QVERIFY2(radio.waitForStarted(5000), qPrintable(radio.errorString()));
    QElapsedTimer waited;
    waited.start();
    while ((!catchesSigterm(radio.processId()) || web.requests().size() == asked) && waited.elapsed() < kSignalCatchMs
           && radio.state() == QProcess::Running)
        QThread::msleep(5);
    QVERIFY2(catchesSigterm(radio.processId()) && web.requests().size() > asked, "the program did not get going");
}

void TestSettingsKill::endKilledAfterSigterm() {
    hostile::HostileServer web;
    QVERIFY(web.start());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::copy(QStringLiteral(RADIO_EXECUTABLE), dir.filePath(QStringLiteral("radio"))));
    // The end writes the chat window's and the main window's keys into Config.ini and the
    // favourites anew: the key left over after a gap in the numbers goes.
    const QByteArray hosts = kClosedHosts + "Web=127.0.0.1:" + QByteArray::number(web.port()) + "\nChat=127.0.0.1\nChatPort=9\n";
    const Files old{
        {QStringLiteral("Config.ini"), hosts + "[Volue]\nstrackbar1=37\n[sComboBox]\nsComboBox1ItemIndex=12\n"},
        {QStringLiteral("favorites.ini"), QByteArray("[Section]\n1=Disco\n2=Rock\n9=Left over\n")},
        {QStringLiteral("Mystation.ini"), QByteArray("[Stations]\nМоя=http://127.0.0.1:9/mine\n")},
        {QStringLiteral("Equalizer.ini"), actor::equalizerIni(actor::kPositionA)},
    };

    // What a whole end writes, from these files.
    lay(dir.path(), old);
    Files written;
    {
        QProcess radio;
        startProgram(dir.path(), radio, web);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(::kill(pid_t(radio.processId()), SIGTERM), 0);
        QVERIFY(radio.waitForFinished(kEndMs));
        QCOMPARE(radio.exitCode(), 0);
        for (const auto& [name, bytes] : old)
            written[name] = readFile(dir.filePath(name));
    }
    QVERIFY(written[QStringLiteral("Config.ini")] != old.at(QStringLiteral("Config.ini")));
    QVERIFY(written[QStringLiteral("favorites.ini")] != old.at(QStringLiteral("favorites.ini")));

    std::map<QString, std::pair<int, int>> outcomes;  // file: runs left old, runs left new
    int broken = 0;
    for (int run = 1; run <= kRuns; ++run) {
        lay(dir.path(), old);
        QProcess radio;
        startProgram(dir.path(), radio, web);
        if (QTest::currentTestFailed()) {
            killNow(radio);
            return;
        }
        const int delayMs = int(m_random.bounded(kLatestKillMs + 1));
        ::kill(pid_t(radio.processId()), SIGTERM);
        QThread::msleep(ulong(delayMs));
        killNow(radio);
        for (const auto& [name, bytes] : old) {
            const QByteArray now = readFile(dir.filePath(name));
            if (now == bytes) {
                ++outcomes[name].first;
            } else if (now == written[name]) {
                ++outcomes[name].second;
            } else {
                ++broken;
                qWarning("run %d, killed %d ms after SIGTERM: %s is neither old nor new:\n%s", run, delayMs,
                         qPrintable(name), now.constData());
            }
        }
    }
    for (const auto& [name, counts] : outcomes)
        qInfo("%s: %d runs left it as it was, %d as the end writes it", qPrintable(name), counts.first, counts.second);
    qInfo("%d runs, %d broken files, %d temporary files left over", kRuns, broken, leftovers(dir.path()));
    QCOMPARE(broken, 0);
}

void TestSettingsKill::saveKilled_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QList<QByteArray>>("saved");  // every whole file a save can leave
    QTest::newRow("own equalizer preset")
        << QStringLiteral("equalizer") << QStringLiteral("Equalizer.ini") << actor::equalizerIni(actor::kPositionOld)
        << QList<QByteArray>{actor::equalizerIni(actor::kPositionA), actor::equalizerIni(actor::kPositionB)};
    QList<QByteArray> favourites;
    for (int first = 0; first < actor::kFavouriteRing; ++first)
        favourites << actor::favouritesIni(first, actor::kListed);
    QTest::newRow("adding and removing a favourite")
        << QStringLiteral("favourites") << QStringLiteral("favorites.ini") << actor::favouritesIni(0, actor::kListed)
        << favourites;
    QList<QByteArray> stations;
    for (int first = 0; first < actor::kStationRing; ++first)
        stations << actor::stationsIni(first, actor::kListed) << actor::stationsIni(first, actor::kListed + 1);
    QTest::newRow("adding and removing an own station")
        << QStringLiteral("stations") << QStringLiteral("Mystation.ini") << actor::stationsIni(0, actor::kListed)
        << stations;
}

void TestSettingsKill::saveKilled() {
    QFETCH(QString, action);
    QFETCH(QString, file);
    QFETCH(QByteArray, old);
    QFETCH(QList<QByteArray>, saved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(file);
    int broken = 0;
    int untouched = 0;
    for (int run = 1; run <= kRuns; ++run) {
        // Streams the helper starts fail at once at a closed port.
        lay(dir.path(), {{file, old}, {QStringLiteral("Config.ini"), kClosedHosts}});
        QProcess actor;
        actor.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        actor.setProcessEnvironment(env);
        actor.start(QStringLiteral(SETTINGS_ACTOR), {dir.path(), action});
        QVERIFY2(actor.waitForReadyRead(kSignalCatchMs) && actor.readLine().trimmed() == "ready", "the helper did not start");
        // Somewhere in the first hundred milliseconds of saving, which is several saves.
        QThread::msleep(ulong(m_random.bounded(100)));
        killNow(actor);
        const QByteArray now = readFile(path);
        if (now == old) {
            ++untouched;
        } else if (!saved.contains(now)) {
            ++broken;
            qWarning("run %d: %s is neither old nor a whole save:\n%s", run, qPrintable(file), now.constData());
        }
    }
    qInfo("%d runs: %d left the file as it was, %d with a whole save, %d broken; %d temporary files left over", kRuns,
          untouched, kRuns - untouched - broken, broken, leftovers(dir.path()));
    QCOMPARE(broken, 0);
}

QTEST_GUILESS_MAIN(TestSettingsKill)
#include "tst_settingskill.moc"
