// The recorder over the player with the real encoder (lame, through the build's
// resources/recording link), stations on a loopback Icecast server and a station of our own
// whose tone changes with its title, heard through a private PulseAudio daemon's null sink.

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "audio/engine.h"
#include "fixtures/icecastserver.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "fixtures/toneanalysis.h"
#include "playback/player.h"
#include "playback/tuner.h"
#include "recording/names.h"
#include "recording/recorder.h"
#include "tests/recording/mp3checks.h"
#include "tests/recording/tonestation.h"

using recording::Problem;
using recording::Recorder;
using tonestation::Song;

namespace {

// Bounds for waiting, not measures: a stream opens and its first title is heard within a
// second or two; lame finishes a file well within a second of its input's end.
constexpr int kHeardTimeoutMs = 15000;
constexpr int kEncoderEndMs = 10000;
// A cut lands within a few milliseconds of the song change it follows; a 10 ms window at
// each edge may hold the neighbour's tone.
constexpr int kEdgeWindows = 3;
constexpr double kEdgeSeconds = 0.04;

const QString kMount = QStringLiteral("one");
const QString kOtherMount = QStringLiteral("two");
constexpr double kMountHz = 440;
constexpr double kOtherMountHz = 880;

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

double seconds(const std::vector<float>& samples) {
    return double(samples.size() / 2) / 44100.0;
}

}  // namespace

class TestRecorder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void emptyFolderField();
    void songsSplitWhereTheirTitlesChange();
    void cutWaitsItsPause();
    void channelChangeEndsTheRecording();
    void streamFreedUnderTheRecordingEndsIt();
    void clickWhileTheStreamOpens();
    void hostileTitlesStayInTheFolder_data();
    void hostileTitlesStayInTheFolder();
    void failureEndsTheRecordingWithAMessage_data();
    void failureEndsTheRecordingWithAMessage();

private:
    // Plays `url` as a station of "Мои станции" and waits until `title` is heard on it.
    bool playUntilHeard(const QString& station, const QString& url, const QString& title);
    // Waits until the encoder of `path` has ended and returns the file's audio.
    std::optional<std::vector<float>> finishedAudio(const QString& path);
    void verifyTags(const QString& path, const QString& artist, const QString& song,
                    const QString& album);

    fixtures::PulseServer m_pulse;
    fixtures::IcecastServer m_icecast;
    // Reads the null sink, which keeps it at a sound card's steady pace (a sink nobody
    // reads plays its first second at once and then stalls).
    std::unique_ptr<fixtures::SinkRecorder> m_listener;
    std::unique_ptr<playback::Player> m_player;
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::optional<QString> m_heard;  // the last title the player heard
};

void TestRecorder::initTestCase() {
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    m_icecast.setBurstSize(16000);
    QVERIFY2(m_icecast.start(), qPrintable(m_icecast.lastError()));
    QVERIFY2(m_icecast.addToneSource(kMount, kMountHz), qPrintable(m_icecast.lastError()));
    QVERIFY2(m_icecast.addToneSource(kOtherMount, kOtherMountHz),
             qPrintable(m_icecast.lastError()));
    QVERIFY(audio::init(audio::kDefaultDevice));
    playback::Tuner::setNetworkPreBuffer();
    m_listener = std::make_unique<fixtures::SinkRecorder>();
    QVERIFY2(m_listener->start(m_pulse), qPrintable(m_listener->lastError()));
}

void TestRecorder::cleanupTestCase() {
    m_listener.reset();
    audio::release();
    m_icecast.stop();
    m_pulse.stop();
}

void TestRecorder::init() {
    m_player = std::make_unique<playback::Player>();
    m_recorder = std::make_unique<Recorder>(m_player.get());
    // As the main window's song-change work does: the title first, then the cut.
    const auto heard = [this](const playback::TitleRead& title) {
        if (title.kind == playback::TitleRead::Kind::Title) m_heard = title.title;
    };
    connect(m_player.get(), &playback::Player::titleRead, this, heard);
    connect(m_player.get(), &playback::Player::songHeard, this, heard);
    connect(m_player.get(), &playback::Player::songHeard, m_recorder.get(),
            &Recorder::CutRecording);
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_recorder->setFolder(m_folder->path());
    m_heard.reset();
}

void TestRecorder::cleanup() {
    m_recorder.reset();
    m_player.reset();
}

bool TestRecorder::playUntilHeard(const QString& station, const QString& url,
                                  const QString& title) {
    m_heard.reset();
    m_player->playStation(station, url);
    QElapsedTimer waited;
    waited.start();
    while (m_heard != title && waited.elapsed() < kHeardTimeoutMs) QTest::qWait(20);
    return m_heard == title && m_player->stream() != 0;
}

std::optional<std::vector<float>> TestRecorder::finishedAudio(const QString& path) {
    QElapsedTimer waited;
    waited.start();
    while (mp3checks::encoderWrites(path) && waited.elapsed() < kEncoderEndMs) QTest::qWait(50);
    if (mp3checks::encoderWrites(path)) return std::nullopt;
    return mp3checks::decodeCleanly(path);
}

void TestRecorder::verifyTags(const QString& path, const QString& artist, const QString& song,
                              const QString& album) {
    const QMap<QString, QString> tags = mp3checks::tags(path);
    QCOMPARE(tags.value(QStringLiteral("artist")), artist);
    QCOMPARE(tags.value(QStringLiteral("title")), song);
    QCOMPARE(tags.value(QStringLiteral("album")), album);
    QCOMPARE(tags.value(QStringLiteral("date")), QDate::currentDate().toString(Qt::ISODate));
}

void TestRecorder::emptyFolderField() {
    QVERIFY(m_icecast.setTitle(kMount, QStringLiteral("Тест - Пусто")));
    QVERIFY(playUntilHeard(QStringLiteral("Пустая"), m_icecast.url(kMount),
                           QStringLiteral("Тест - Пусто")));
    QSignalSpy problems(m_recorder.get(), &Recorder::problem);
    m_recorder->setFolder(QString());
    m_recorder->sButton3Click();
    QCOMPARE(problems.count(), 1);
    QCOMPARE(problems[0][0].value<Problem>(), Problem::NoFolder);
    QCOMPARE(problems[0][1].toString(), QStringLiteral("Выберите путь для сохранения файла!"));
    QVERIFY(!m_recorder->isRecording());
    QVERIFY(!QDir::current().exists(QStringLiteral("Пустая")));

    // A recording under way ends at the click even once the field has been emptied.
    m_recorder->setFolder(m_folder->path());
    m_recorder->sButton3Click();
    QVERIFY(m_recorder->isRecording());
    const QString file = m_recorder->currentFile();
    QTest::qWait(1000);
    m_recorder->setFolder(QString());
    m_recorder->sButton3Click();
    QVERIFY(!m_recorder->isRecording());
    QCOMPARE(problems.count(), 1);
    QVERIFY(finishedAudio(file).has_value());
}

void TestRecorder::songsSplitWhereTheirTitlesChange() {
    const std::vector<Song> songs{{QStringLiteral("Ария - Беспечный ангел"), 500},
                                  {QStringLiteral("Кино - Группа крови"), 900},
                                  {QStringLiteral("Ólafur Arnalds - Near Light"), 1300},
                                  {QStringLiteral("Кино - Группа крови"), 1700},
                                  {QStringLiteral("Сплин - Выхода нет"), 2100}};
    std::vector<double> tones;
    for (const Song& song : songs) tones.push_back(song.hz);
    tonestation::ToneStation station;
    QVERIFY(station.start(songs));
    const QString name = QStringLiteral("Тон FM");
    QVERIFY(playUntilHeard(name, QString::fromStdString(station.url()), songs[0].title));

    QSignalSpy started(m_recorder.get(), &Recorder::fileStarted);
    m_recorder->sButton3Click();
    QVERIFY(m_recorder->isRecording());
    QElapsedTimer waited;
    waited.start();
    while (started.count() < int(songs.size()) && waited.elapsed() < 30000) started.wait(1000);
    QCOMPARE(started.count(), int(songs.size()));
    QTest::qWait(1000);
    m_recorder->sButton3Click();
    QVERIFY(!m_recorder->isRecording());

    // One file a song, the repeated title's second airing in a file of its own.
    const QString channel = m_folder->filePath(name);
    const QStringList names{songs[0].title, songs[1].title, songs[2].title,
                            songs[3].title + QStringLiteral(" (2)"), songs[4].title};
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const QString path = started[int(i)][0].toString();
        QCOMPARE(path, channel + u'/' + names[qsizetype(i)] + QStringLiteral(".mp3"));
        const auto audio = finishedAudio(path);
        QVERIFY2(audio, qPrintable(path));
        const std::vector<int> windows = mp3checks::toneWindows(*audio, tones);
        for (std::size_t other = 0; other < songs.size(); ++other) {
            if (other != i)
                QVERIFY2(windows[other] <= kEdgeWindows,
                         qPrintable(QStringLiteral("%1: %2 windows of song %3")
                                        .arg(path)
                                        .arg(windows[other])
                                        .arg(other)));
        }
        // The songs between the first (recorded from the click) and the last (to the stop)
        // are whole.
        if (i > 0 && i + 1 < songs.size())
            QVERIFY2(std::fabs(seconds(*audio) - tonestation::kSongSeconds) <= kEdgeSeconds,
                     qPrintable(QStringLiteral("%1: %2 s").arg(path).arg(seconds(*audio))));
        const qsizetype dash = songs[i].title.indexOf(QStringLiteral(" - "));
        verifyTags(path, songs[i].title.left(dash), songs[i].title.mid(dash + 3), name);
    }

    // The title list names each song once.
    QFile list(channel + u'/' + name + QStringLiteral(".txt"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(list.readAll()),
             songs[0].title + QStringLiteral("\r\n") + songs[1].title + QStringLiteral("\r\n") +
                 songs[2].title + QStringLiteral("\r\n") + songs[4].title + QStringLiteral("\r\n"));
    QCOMPARE(m_recorder->writtenTitles(),
             (QStringList{songs[0].title, songs[1].title, songs[2].title, songs[4].title}));
    QCOMPARE(entries(channel).size(), int(songs.size()) + 1);
}

void TestRecorder::cutWaitsItsPause() {
    const std::vector<Song> songs{{QStringLiteral("Первая"), 500},
                                  {QStringLiteral("Вторая"), 900},
                                  {QStringLiteral("Третья"), 1300},
                                  {QStringLiteral("Четвёртая"), 1700}};
    const std::vector<double> tones{500, 900, 1300, 1700};
    constexpr int kPause = 2;
    tonestation::ToneStation station;
    QVERIFY(station.start(songs));
    m_recorder->setCutPause(kPause);
    QVERIFY(playUntilHeard(QStringLiteral("Пауза"), QString::fromStdString(station.url()),
                           songs[0].title));
    QSignalSpy started(m_recorder.get(), &Recorder::fileStarted);
    m_recorder->sButton3Click();
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, kHeardTimeoutMs);

    // The third song is heard; the recording ends while its cut waits out the pause. The cut
    // then makes no file and lists nothing.
    QTRY_COMPARE_WITH_TIMEOUT(m_heard.value_or(QString()), songs[2].title, kHeardTimeoutMs);
    m_recorder->sButton3Click();
    QTest::qWait((kPause + 1) * 1000);
    QCOMPARE(started.count(), 2);
    QCOMPARE(m_recorder->writtenTitles(), (QStringList{songs[0].title, songs[1].title}));

    // Each cut came the pause after its song change: the first file ends with the pause's
    // worth of the second song, the second file begins that far into it. The pause is wall
    // time and the files are heard time; on a busy machine the two drift apart by tenths of
    // a second over a pause, far less than the pause itself.
    const auto first = finishedAudio(started[0][0].toString());
    const auto second = finishedAudio(started[1][0].toString());
    QVERIFY(first && second);
    const int pauseWindows = kPause * 100;
    constexpr int kPauseSlackWindows = 40;
    const std::vector<int> inFirst = mp3checks::toneWindows(*first, tones);
    const std::vector<int> inSecond = mp3checks::toneWindows(*second, tones);
    const QString counts =
        QStringLiteral(
            "%1 windows of the second song in the first file, %2 in the second, %3 of the third")
            .arg(inFirst[1])
            .arg(inSecond[1])
            .arg(inSecond[2]);
    QVERIFY2(std::abs(inFirst[1] - pauseWindows) <= kPauseSlackWindows, qPrintable(counts));
    QVERIFY2(std::abs(inFirst[1] + inSecond[1] - 300) <= 2 * kEdgeWindows, qPrintable(counts));
    QVERIFY2(inSecond[2] < pauseWindows / 2, qPrintable(counts));
}

void TestRecorder::channelChangeEndsTheRecording() {
    QVERIFY(m_icecast.setTitle(kMount, QStringLiteral("Первая станция - Песня")));
    QVERIFY(playUntilHeard(QStringLiteral("Первая"), m_icecast.url(kMount),
                           QStringLiteral("Первая станция - Песня")));
    QSignalSpy started(m_recorder.get(), &Recorder::fileStarted);
    m_recorder->sButton3Click();
    QCOMPARE(started.count(), 1);
    QTest::qWait(1500);

    QVERIFY(m_icecast.setTitle(kOtherMount, QStringLiteral("Вторая станция - Песня")));
    QVERIFY(playUntilHeard(QStringLiteral("Вторая"), m_icecast.url(kOtherMount),
                           QStringLiteral("Вторая станция - Песня")));
    QVERIFY(!m_recorder->isRecording());
    QVERIFY(m_recorder->currentFile().isEmpty());
    // A song change on the new channel records nothing.
    QVERIFY(m_icecast.setTitle(kOtherMount, QStringLiteral("Вторая станция - Другая песня")));
    QTRY_COMPARE_WITH_TIMEOUT(m_heard.value_or(QString()),
                              QStringLiteral("Вторая станция - Другая песня"), kHeardTimeoutMs);
    QCOMPARE(started.count(), 1);
    QCOMPARE(entries(m_folder->path()), QStringList{QStringLiteral("Первая")});

    const auto audio = finishedAudio(started[0][0].toString());
    QVERIFY(audio);
    const std::vector<int> windows = mp3checks::toneWindows(*audio, {kMountHz, kOtherMountHz});
    QVERIFY2(windows[0] > 100 && windows[1] <= kEdgeWindows,
             qPrintable(QStringLiteral("%1 %2").arg(windows[0]).arg(windows[1])));
}

void TestRecorder::streamFreedUnderTheRecordingEndsIt() {
    // The buffer menu (as a new output device) frees the stream with its encoder and leaves
    // the recording flag to others: the control does not go on showing a recording.
    QVERIFY(m_icecast.setTitle(kMount, QStringLiteral("Буфер - Песня")));
    QVERIFY(playUntilHeard(QStringLiteral("Буфер"), m_icecast.url(kMount),
                           QStringLiteral("Буфер - Песня")));
    m_recorder->sButton3Click();
    const QString file = m_recorder->currentFile();
    QTest::qWait(1500);
    m_player->chooseBuffer(0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->isRecording(), kHeardTimeoutMs);
    QVERIFY(m_recorder->currentFile().isEmpty());
    QVERIFY(finishedAudio(file).has_value());
}

void TestRecorder::clickWhileTheStreamOpens() {
    // The stream opens on a worker thread: a click meanwhile records it once it is there,
    // named after its title; the stream's opening title heard afterwards is no new song.
    QVERIFY(m_icecast.setTitle(kMount, QStringLiteral("Сразу - После щелчка")));
    m_player->playStation(QStringLiteral("Сразу"), m_icecast.url(kMount));
    QVERIFY(m_player->state().opening);
    QSignalSpy started(m_recorder.get(), &Recorder::fileStarted);
    m_recorder->sButton3Click();
    QVERIFY(m_recorder->isRecording());
    QVERIFY(started.wait(kHeardTimeoutMs));
    QCOMPARE(started[0][0].toString(),
             m_folder->filePath(QStringLiteral("Сразу/Сразу - После щелчка.mp3")));
    QTRY_COMPARE_WITH_TIMEOUT(m_heard.value_or(QString()), QStringLiteral("Сразу - После щелчка"),
                              kHeardTimeoutMs);
    QTest::qWait(1500);
    QCOMPARE(started.count(), 1);
    QCOMPARE(m_recorder->writtenTitles(), QStringList{QStringLiteral("Сразу - После щелчка")});
}

void TestRecorder::hostileTitlesStayInTheFolder_data() {
    QTest::addColumn<QByteArray>("sent");   // the title's bytes as the station sends them
    QTest::addColumn<QString>("heard");     // the title as the player derives it
    QTest::addColumn<QString>("fileName");  // the MP3 file's name in the channel folder
    QTest::addColumn<QString>("artist");    // the tags
    QTest::addColumn<QString>("song");

    const QString untitled = QString::fromUtf8(recording::kUntitled);
    QTest::newRow("separators removed")
        << QByteArray("A/B: C\\D") << QStringLiteral("AB CD") << QStringLiteral("AB CD")
        << QString() << QStringLiteral("AB CD");
    QTest::newRow("path upwards") << QByteArray("../../../etc/passwd")
                                  << QStringLiteral("......etcpasswd")
                                  << QStringLiteral("etcpasswd") << QString()
                                  << QStringLiteral("......etcpasswd");
    QTest::newRow("dots only") << QByteArray("..") << QStringLiteral("..") << untitled << QString()
                               << QStringLiteral("..");
    QTest::newRow("quotes") << QByteArray("\"Kino\" - It's <Live>?")
                            << QStringLiteral("\"Kino\" - It's <Live>?")
                            << QStringLiteral("Kino - It's Live") << QStringLiteral("\"Kino\"")
                            << QStringLiteral("It's <Live>?");
    QTest::newRow("options") << QByteArray("--help - -o") << QStringLiteral("--help - -o")
                             << QStringLiteral("--help - -o") << QStringLiteral("--help")
                             << QStringLiteral("-o");
    QTest::newRow("control characters") << QByteArray(
                                               "Tab\there - Line\x01"
                                               "break\x7f")
                                        << QStringLiteral(
                                               "Tab\there - Line\x01"
                                               "break\x7f")
                                        << QStringLiteral("Tabhere - Linebreak")
                                        << QStringLiteral("Tabhere") << QStringLiteral("Linebreak");
    const QString longTitle(300, QChar(0x0416));  // Ж, two bytes in UTF-8
    QTest::newRow("300 characters")
        << longTitle.toUtf8() << longTitle << longTitle.left(120) << QString() << longTitle;
    // Not UTF-8: read as Windows-1251, as the service's older encoders send titles.
    QTest::newRow("invalid bytes")
        << QByteArray("\xcf\xe5\xf1\xed\xff \xff\xfe") << QStringLiteral("Песня яю")
        << QStringLiteral("Песня яю") << QString() << QStringLiteral("Песня яю");
    QTest::newRow("reversed display")
        << QStringLiteral("Song\u202Egpj.exe").toUtf8() << QStringLiteral("Song\u202Egpj.exe")
        << QStringLiteral("Songgpj.exe") << QString() << QStringLiteral("Songgpj.exe");
    QTest::newRow("empty") << QByteArray() << QString() << untitled << QString() << QString();
}

void TestRecorder::hostileTitlesStayInTheFolder() {
    QFETCH(QByteArray, sent);
    QFETCH(QString, heard);
    QFETCH(QString, fileName);
    QFETCH(QString, artist);
    QFETCH(QString, song);
    // The station's own name is hostile as well: it must become one folder in the recording
    // folder.
    const QString station = QStringLiteral("../..//Станция: \"x\"/..");
    const QString channel = m_folder->filePath(QStringLiteral("Станция x"));

    QVERIFY(m_icecast.setTitleBytes(kMount, sent));
    QVERIFY(playUntilHeard(station, m_icecast.url(kMount), heard));
    m_recorder->sButton3Click();
    QVERIFY(m_recorder->isRecording());
    const QString path = channel + u'/' + fileName + QStringLiteral(".mp3");
    QCOMPARE(m_recorder->currentFile(), path);
    // Exactly the fixed options, one value after each tag option, "-" and the file.
    const std::vector<std::string>& argv = m_recorder->commandLine();
    const std::size_t tagValues =
        (artist.isEmpty() ? 0 : 1) + (song.isEmpty() ? 0 : 1) + 1 /* album */ + 2 /* date */;
    QCOMPARE(argv.size(), 5 + 2 * tagValues + 2);
    QCOMPARE(argv[argv.size() - 2], std::string("-"));
    QCOMPARE(QString::fromStdString(argv.back()), path);
    QTest::qWait(1500);
    m_recorder->sButton3Click();

    QVERIFY2(finishedAudio(path), qPrintable(path));
    verifyTags(path, artist, song, station);
    QCOMPARE(entries(m_folder->path()), QStringList{QFileInfo(channel).fileName()});
    QStringList expected{fileName + QStringLiteral(".mp3"),
                         QFileInfo(channel).fileName() + QStringLiteral(".txt")};
    expected.sort();
    QCOMPARE(entries(channel), expected);
}

void TestRecorder::failureEndsTheRecordingWithAMessage_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<Problem>("problem");
    QTest::newRow("folder under a file") << QStringLiteral("file") << Problem::FolderUnwritable;
    QTest::newRow("disk full during a song") << QStringLiteral("full") << Problem::EncoderStopped;
    QTest::newRow("folder gone at a song change")
        << QStringLiteral("gone") << Problem::FolderUnwritable;
}

void TestRecorder::failureEndsTheRecordingWithAMessage() {
    QFETCH(QString, failure);
    QFETCH(Problem, problem);
    QVERIFY(m_icecast.setTitle(kMount, QStringLiteral("Сбой - Первая")));
    QVERIFY(playUntilHeard(QStringLiteral("Сбой"), m_icecast.url(kMount),
                           QStringLiteral("Сбой - Первая")));
    const audio::Handle stream = m_player->stream();
    QSignalSpy problems(m_recorder.get(), &Recorder::problem);

    if (failure == QStringLiteral("file")) {
        // A file stands where a folder of the path would go.
        QFile blocker(m_folder->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        m_recorder->setFolder(blocker.fileName() + QStringLiteral("/Записи"));
        m_recorder->sButton3Click();
    } else if (failure == QStringLiteral("full")) {
        // The encoder may write 16 KiB (a few seconds of the song), as on a disk that fills.
        // Limits are inherited: set while the encoder starts, ours again right after. Root
        // is held to a file size limit too; no core dump is written.
        rlimit size{}, core{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &size), 0);
        QCOMPARE(getrlimit(RLIMIT_CORE, &core), 0);
        const rlimit small{16384, size.rlim_max};
        const rlimit none{0, core.rlim_max};
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QCOMPARE(setrlimit(RLIMIT_CORE, &none), 0);
        m_recorder->sButton3Click();
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &size), 0);
        QCOMPARE(setrlimit(RLIMIT_CORE, &core), 0);
        QVERIFY(m_recorder->isRecording());
    } else {
        // The folder goes away under the recording (a stick pulled out) and a file takes its
        // place; the next song cannot be written there.
        m_recorder->sButton3Click();
        QVERIFY(m_recorder->isRecording());
        // Once the encoder writes its file (before, the file would be gone for it too).
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_recorder->currentFile()).size() > 0, kHeardTimeoutMs);
        const QString channel = m_folder->filePath(QStringLiteral("Сбой"));
        QVERIFY(QDir(channel).removeRecursively());
        QFile blocker(channel);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QVERIFY(m_icecast.setTitle(kMount, QStringLiteral("Сбой - Вторая")));
    }
    const QString file = m_recorder->currentFile();
    QTRY_COMPARE_WITH_TIMEOUT(problems.count(), 1, kHeardTimeoutMs);
    QCOMPARE(problems[0][0].value<Problem>(), problem);
    QVERIFY(!m_recorder->isRecording());
    // Playback goes on, on the same stream.
    QCOMPARE(m_player->stream(), stream);
    QVERIFY(m_player->state().playing);

    if (failure == QStringLiteral("full")) {
        // The song up to the full disk stays in its file.
        QVERIFY(problems[0][1].toString().contains(file));
        const std::vector<float> kept = mp3checks::decodeWhatThereIs(file);
        QVERIFY2(seconds(kept) > 0.5, qPrintable(QString::number(seconds(kept))));
        QVERIFY(std::fabs(fixtures::dominantFrequency(kept, -1) - kMountHz) < 2);
    }
}

QTEST_GUILESS_MAIN(TestRecorder)
#include "tst_recorder.moc"
