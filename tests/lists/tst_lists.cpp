// The favourites and "Мои станции" as the window's handlers drive them, with scripted
// dialogs and a settings folder per case: the files as they are read, changed and written;
// the dialogs and their texts; the favourites' selection and text over starts of playback;
// every channel of the catalog played again as a favourite. The player tunes for real on the
// engine's no-sound device, against a local server that answers every stream with 404: these
// cases look at what is opened, not at sound.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <memory>

#include "audio/engine.h"
#include "httpfolder.h"
#include "lists/favourites.h"
#include "lists/favouritesfile.h"
#include "lists/mystations.h"
#include "lists/prompts.h"
#include "playback/player.h"
#include "settings/inifile.h"
#include "settings/paths.h"
#include "stations/catalog.h"

namespace {

// A stream that gets 404 is given up at once; this only bounds the wait.
constexpr int kOpenTimeoutMs = 8000;

// Sentinel for "no file": writeFile leaves the path absent when given it, and fileContent and
// stationsFileText return it for an absent file, so one data column can say "no file" both before
// and after the steps.
const QByteArray kNoFile = "<none>";
// The address dialog as ScriptedPrompts records it: the title and the prompt joined by '|', so the
// expected `asked` lists compare whole dialogs.
const QString kAddressDialog =
    QStringLiteral("Введите адрес радио|Например: http://stream.example.com:8102/sd90_320");
const QString kNameDialog = QStringLiteral("Введите имя радио|Например: Супердискотека 90-х");
// The message expected when an add finds the playing station already among the favourites.
const QString kDuplicate = QStringLiteral("Эта станция уже есть в избранном");

// Scripted dialogs. Each question is recorded in `asked`, and each message in `messages`. Answers
// are handed out in order from `answers`. Once they run out, every answer is empty, and the cases
// treat an empty answer as Cancel.
class ScriptedPrompts : public lists::Prompts {
public:
    // Records the question before answering, so a case whose answers ran out still shows which
    // dialogs were opened.
    QString askText(const QString& title, const QString& prompt) override {
        asked << title + u'|' + prompt;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    // Messages are only collected. A case compares the whole list, so an unexpected message fails
    // it.
    void showMessage(const QString& text) override { messages << text; }

    QStringList answers;
    QStringList asked;
    QStringList messages;
};

// QVERIFY in a void helper only returns from the helper. The calling case goes on and fails at its
// own checks of the file.
void writeFile(const QString& path, const QByteArray& content) {
    if (content == kNoFile)
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that cannot be opened reads as kNoFile. This lets an expected column tell an absent file
// apart from an empty one (the "removing the only entry" row expects "").
QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : kNoFile;
}

// Mystation.ini as "Count=N;Name1=..;Url1=..", the keys of "Channel" in file order.
QString stationsFileText(const QString& path) {
    // Absent file: kNoFile as text, matching the `none` column value. A file without Count still
    // gives "Count=" with an empty value, as in the "no Count" row.
    if (!QFile::exists(path))
        return QString::fromLatin1(kNoFile);
    const settings::IniFile file(path);
    // Count comes first and the Channel keys after it, so a one-station file reads
    // "Count=2;Name1=A;Url1=a".
    QStringList parts{QStringLiteral("Count=") +
                      file.readString(QStringLiteral("RowCount"), QStringLiteral("Count"), QString())};
    for (const QString& key : file.readSection(QStringLiteral("Channel")))
        parts << key + u'=' + file.readString(QStringLiteral("Channel"), key, QString());
    return parts.join(u';');
}

// Builds a QStringList from UTF-8 literals, so data rows can hold Cyrillic names and empty entries
// as plain string literals.
QStringList strings(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// One "name|address" per row. An empty row of "Мои станции" shows as "|".
QStringList rowTexts(const lists::MyStations& stations) {
    QStringList rows;
    for (const lists::Station& s : stations.rows())
        rows << s.name + u'|' + s.address;
    return rows;
}

// Counts how a file in a folder is written while it is watched: replacements by rename, and
// writes into the file in place.
class WriteWatch {
public:
    // Watches the folder, not the file: a replacement by rename gives the folder an IN_MOVED_TO
    // naming the file. The descriptor is non-blocking, so take() stops once the queue is empty. If
    // inotify cannot be set up, valid() is false and the case stops at its QVERIFY.
    WriteWatch(const QString& folder, const QString& name) : m_name(name.toUtf8()) {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_MODIFY | IN_CREATE);
    }
    ~WriteWatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool valid() const { return m_fd >= 0; }
    // Replacements by rename and writes in place of `name` since the last call.
    std::pair<int, int> take() {
        int renames = 0;
        int inPlace = 0;
        // Aligned for inotify_event, because records are read in place through reinterpret_cast.
        alignas(inotify_event) char buffer[16384];
        ssize_t n;
        // Reads until read() returns 0 or -1 (EAGAIN on the non-blocking descriptor), which drains
        // every event queued since the last call.
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // Events without a name are about the folder itself and are skipped. The name is
                // NUL-padded, so QByteArray stops at its end. IN_CREATE and IN_MODIFY both count
                // as writes in place.
                if (event->len > 0 && QByteArray(event->name) == m_name) {
                    if (event->mask & IN_MOVED_TO)
                        ++renames;
                    else
                        ++inPlace;
                }
                // Each record is the fixed header plus `len` bytes of padded name, which gives the
                // start of the next record.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return {renames, inPlace};
    }

private:
    QByteArray m_name;
    int m_fd = -1;
};

}  // namespace

// Each case gets a fresh settings folder, Player, MyStations and Favourites built in init(). The
// HTTP server and the audio engine live across all cases.
class TestLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void favouritesRoundTrip();
    void favouritesSaveDropsLeftoverKeys();
    void favourites_data();
    void favourites();
    void favouriteOutsideTheCatalog();
    void myStations_data();
    void myStations();
    void playingARow();
    void eachSaveIsOneReplacement();
    void everyChannelPlaysAgainAsAFavourite_data();
    void everyChannelPlaysAgainAsAFavourite();

private:
    // Drives the lists through the same handlers as the window. It waits for any opening after
    // every step.
    void run(const QString& steps);
    // Returns at once when nothing is opening. Otherwise it waits until opening ends or
    // kOpenTimeoutMs passes, then fails if still opening.
    void waitForOpening();
    // A file in this case's settings folder, e.g. path("favorites.ini").
    QString path(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }

    // Started once with an empty folder. It records each request path, which playingARow and
    // everyChannelPlaysAgainAsAFavourite check.
    fixtures::HttpFolder m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Held through unique_ptr so that cleanup() can destroy the objects in a fixed order before
    // the folder goes.
    std::unique_ptr<playback::Player> m_player;
    // A member reassigned in init(). MyStations and Favourites keep its address, so it must
    // outlive both of them.
    ScriptedPrompts m_prompts;
    std::unique_ptr<lists::MyStations> m_stations;
    std::unique_ptr<lists::Favourites> m_favourites;
};

// The engine comes up on the no-sound device before any Player exists. The server is started once
// for every case.
void TestLists::initTestCase() {
    QVERIFY(audio::init(audio::kNoSoundDevice));
    QVERIFY(m_server.start(QString()));
}

// The settings folder is redirected before Player and the lists are made, so everything they read
// or write lands in this case's temporary folder.
void TestLists::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    settings::overrideFolder(m_dir->path());
    m_player = std::make_unique<playback::Player>();
    settings::Hosts hosts;
    hosts.server1 = hosts.server2 = hosts.server3 = QStringLiteral("127.0.0.1:%1").arg(m_server.port());
    m_player->setHosts(hosts);
    // Every case starts from the same selection: channel -1 with quality K128.
    m_player->setSelection(-1, 0, stations::Quality::K128);
    // Drops the answers, questions and messages of the previous case.
    m_prompts = ScriptedPrompts();
    m_stations = std::make_unique<lists::MyStations>(m_player.get(), &m_prompts);
    // Favourites takes the player, the stations and the prompts by pointer. It is therefore made
    // last and destroyed first.
    m_favourites = std::make_unique<lists::Favourites>(m_player.get(), m_stations.get(), &m_prompts);
}

// Destruction runs in the reverse order of creation, since Favourites refers to MyStations and
// both refer to the Player. The override is cleared before the folder it names is removed.
void TestLists::cleanup() {
    m_favourites.reset();
    m_stations.reset();
    m_player.reset();
    settings::overrideFolder(QString());
    m_dir.reset();
}

// Releases the engine after the last Player is gone.
void TestLists::cleanupTestCase() {
    audio::release();
}

void TestLists::waitForOpening() {
    // Woken by the state change itself: the catalog's table opens some eight hundred streams.
    if (m_player->state().opening) {
        // The local loop keeps the test thread serving events (the player's and the server's)
        // while it waits.
        QEventLoop loop;
        // The connection is owned by `loop`, so it ends with this call. Later state changes do not
        // reach a dead loop.
        connect(m_player.get(), &playback::Player::stateChanged, &loop, [&loop](const playback::PlayState& s) {
            if (!s.opening)
                loop.quit();
        });
        // Parented to `loop` as well, so a timer still pending after an early quit never fires.
        QTimer::singleShot(kOpenTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QVERIFY(!m_player->state().opening);
}

// Steps as the listener takes them: "play:NAME" picks a catalog channel in the master list,
// "own:NAME" plays an own station of that name, "add", "remove", "choose:N" (a favourite),
// "current:N" (a row of "Мои станции"), "addStation", "removeStation".
void TestLists::run(const QString& steps) {
    // Steps are separated by spaces. section(':', 1) keeps everything after the first colon, so
    // "own:a:b" gives the argument "a:b".
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        const QString arg = step.section(u':', 1);
        if (step.startsWith(QLatin1String("play:"))) {
            const int master = stations::findChannel(arg);
            // An unknown channel name fails the case, with the name in the message.
            QVERIFY2(master >= 0, qPrintable(arg));
            m_player->chooseChannel(master);
        } else if (step.startsWith(QLatin1String("own:"))) {
            m_player->playStation(arg, m_server.url(arg));
        } else if (step == QLatin1String("add")) {
            m_favourites->add();
        } else if (step == QLatin1String("remove")) {
            m_favourites->remove();
        } else if (step.startsWith(QLatin1String("choose:"))) {
            m_favourites->choose(arg.toInt());
        } else if (step.startsWith(QLatin1String("current:"))) {
            m_stations->setCurrentRow(arg.toInt());
        } else if (step == QLatin1String("addStation")) {
            m_stations->add();
        } else if (step == QLatin1String("removeStation")) {
            m_stations->remove();
        } else {
            // QFAIL returns from run(). The calling case then fails at its first check.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        // Each step waits, so the next one sees the selection and state that this one settled.
        waitForOpening();
    }
}

// An empty entry in the middle must survive a save and a load unchanged.
void TestLists::favouritesRoundTrip() {
    settings::IniFile file(m_dir->filePath(QStringLiteral("favorites-a.ini")));
    QVERIFY(lists::loadFavourites(file).isEmpty());
    const QStringList entries{QStringLiteral("Disco"), QString(), QStringLiteral("Радио Зенит")};
    QVERIFY(lists::saveFavourites(file, entries));
    QCOMPARE(lists::loadFavourites(file), entries);
}

// Loading stops at the first missing key: 1 to 3 are read, and 5 is not, since 4 is absent. A save
// of one entry must remove key 5 as well as 2 and 3.
void TestLists::favouritesSaveDropsLeftoverKeys() {
    const QString path = m_dir->filePath(QStringLiteral("favorites-b.ini"));
    {
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::WriteOnly));
        raw.write("[Section]\n1=House\n2=Disco\n3=Trance\n5=Techno\n");
    }
    settings::IniFile file(path);
    QCOMPARE(lists::loadFavourites(file), QStringList({QStringLiteral("House"), QStringLiteral("Disco"),
                                                  QStringLiteral("Trance")}));
    QVERIFY(lists::saveFavourites(file, {QStringLiteral("House")}));
    QCOMPARE(lists::loadFavourites(file), QStringList{QStringLiteral("House")});
    QVERIFY(!file.valueExists(QStringLiteral("Section"), QStringLiteral("5")));
}

// Each row gives the starting favorites.ini, the steps, and the expected list, selection, button
// text, messages, and the file before and after save().
void TestLists::favourites_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");
    // fileNow shows what a kill right after the steps would leave on disk.
    QTest::addColumn<QByteArray>("fileNow");    // right after the steps (a kill here)
    QTest::addColumn<QByteArray>("fileAtEnd");  // after the program's normal end

    const QString list = QStringLiteral("Избранное");
    const QString added = QStringLiteral("Добавлена");
    const QString removed = QStringLiteral("Удалена");
    const QByteArray three = "[Section]\n1=Disco\n2=Trance\n3=House\n";
    const QByteArray two = "[Section]\n1=Disco\n2=Trance\n";

    // Loading keeps only keys 1 and 2 and does not touch the file. The save then writes those two
    // entries, dropping key 4.
    QTest::newRow("keys 1, 2 and 4: two entries, written back as 1 and 2")
        << QByteArray("[Section]\n1=Disco\n2=Trance\n4=House\n") << QString() << strings({"Disco", "Trance"}) << -1
        << list << QStringList() << QByteArray("[Section]\n1=Disco\n2=Trance\n4=House\n") << two;
    // With no file and no change, neither the steps nor the save create one.
    QTest::newRow("no file: empty, and none is made") << kNoFile << QString() << QStringList() << -1 << list
                                                       << QStringList() << kNoFile << kNoFile;
    QTest::newRow("an empty entry; other sections stay")
        << QByteArray("[Other]\nkey=1\n[Section]\n1=\n2=Disco\n") << QString() << strings({"", "Disco"}) << -1
        << list << QStringList() << QByteArray("[Other]\nkey=1\n[Section]\n1=\n2=Disco\n")
        << QByteArray("[Other]\nkey=1\n[Section]\n1=\n2=Disco\n");
    // The second add is refused with kDuplicate. An add does not write at once: fileNow has no
    // file, while the save writes the single entry.
    QTest::newRow("adding twice: the message, one entry, written at the end")
        << kNoFile << QStringLiteral("play:Disco add add") << strings({"Disco"}) << -1 << added
        << QStringList{kDuplicate} << kNoFile << QByteArray("[Section]\n1=Disco\n");
    // Choosing entry 1 plays Trance, which is already listed, so add gives kDuplicate and the
    // selection stays on 1.
    QTest::newRow("adding the station of a chosen favourite")
        << two << QStringLiteral("choose:1 add") << strings({"Disco", "Trance"}) << 1 << list
        << QStringList{kDuplicate} << two << two;
    // A removal with nothing chosen changes no entry, yet the text turns to "Удалена". The file is
    // rewritten with the same content.
    QTest::newRow("removing with nothing chosen: nothing goes, the file is rewritten")
        << three << QStringLiteral("remove") << strings({"Disco", "Trance", "House"}) << -1 << removed
        << QStringList() << three << three;
    // A removal writes at once and renumbers the remaining keys: Disco, House become 1 and 2.
    QTest::newRow("removing the chosen entry: the others stay in the file at once")
        << three << QStringLiteral("choose:1 remove") << strings({"Disco", "House"}) << -1 << removed
        << QStringList() << QByteArray("[Section]\n1=Disco\n2=House\n") << QByteArray("[Section]\n1=Disco\n2=House\n");
    // The last entry gone leaves an empty file, not an absent one.
    QTest::newRow("removing the only entry")
        << QByteArray("[Section]\n1=Disco\n") << QStringLiteral("choose:0 remove") << QStringList() << -1 << removed
        << QStringList() << QByteArray("") << QByteArray("");
    // The write done by the removal also carries the entry added before it, since it writes the
    // whole list.
    QTest::newRow("an entry added before a removal is kept by it")
        << QByteArray("[Section]\n1=Disco\n") << QStringLiteral("play:House add choose:0 remove")
        << strings({"House"}) << -1 << removed << QStringList() << QByteArray("[Section]\n1=House\n")
        << QByteArray("[Section]\n1=House\n");
    // After choose:1 the later play:Disco leaves selection 1. The test expects the chosen
    // favourite to stay selected over starts made elsewhere.
    QTest::newRow("the chosen entry stays selected over later starts")
        << three << QStringLiteral("choose:2 play:Trance choose:1 play:Disco") << strings({"Disco", "Trance", "House"})
        << 1 << list << QStringList() << three << three;
    // "Добавлена" lasts until the next start. After play:House the text is back to "Избранное".
    QTest::newRow("an added entry: the text until the next start")
        << kNoFile << QStringLiteral("play:Disco add play:House") << strings({"Disco"}) << -1 << list
        << QStringList() << kNoFile << QByteArray("[Section]\n1=Disco\n");
}

void TestLists::favourites() {
    QFETCH(QByteArray, file);
    QFETCH(QString, steps);
    QFETCH(QStringList, entries);
    QFETCH(int, selected);
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, fileNow);
    QFETCH(QByteArray, fileAtEnd);
    const QString favourites = path("favorites.ini");
    writeFile(favourites, file);

    // Right after load(), nothing is selected and the text is the list's name.
    m_favourites->load();
    QCOMPARE(m_favourites->selected(), -1);
    QCOMPARE(m_favourites->text(), QStringLiteral("Избранное"));
    run(steps);
    QCOMPARE(m_favourites->entries(), entries);
    QCOMPARE(m_favourites->selected(), selected);
    QCOMPARE(m_favourites->text(), text);
    QCOMPARE(m_prompts.messages, messages);
    // Checked before save(), to see what the steps alone wrote.
    QCOMPARE(fileContent(favourites), fileNow);
    QVERIFY(m_favourites->save());
    QCOMPARE(fileContent(favourites), fileAtEnd);
}

// Three favourites: one that is nowhere, one that is an own station, and one that is a catalog
// channel. Count=2 gives "Мои станции" the single row Джазик.
void TestLists::favouriteOutsideTheCatalog() {
    writeFile(path("favorites.ini"), "[Section]\n1=Old Name\n2=Джазик\n3=Disco\n");
    writeFile(path("Mystation.ini"), "[RowCount]\nCount=2\n[Channel]\nName1=Джазик\nUrl1=" +
                                         m_server.url(QStringLiteral("jazz")).toUtf8() + "\n");
    m_stations->loadIniFiles();
    m_favourites->load();
    QSignalSpy hidden(m_favourites.get(), &lists::Favourites::genreListsHidden);
    // A catalog channel chosen as a favourite emits genreListsHidden once.
    run(QStringLiteral("choose:2"));
    const QString disco = m_player->state().address;
    QCOMPARE(hidden.size(), 1);

    // A name that is neither a channel nor an own station: the listener is told, and what
    // plays goes on playing.
    m_favourites->choose(0);
    // Choosing an unknown name shows this message and leaves the player alone: same address, same
    // channel text, no new hide signal.
    QCOMPARE(m_prompts.messages,
             QStringList{QStringLiteral("Станции «Old Name» нет ни в списке станций, ни в «Мои станции»")});
    QVERIFY(!m_player->state().opening);
    QCOMPARE(m_player->state().address, disco);
    QCOMPARE(m_player->selection().channelText, QStringLiteral("Disco"));
    QCOMPARE(hidden.size(), 1);
    // It stays chosen, so that it can be removed.
    QCOMPARE(m_favourites->selected(), 0);
    QCOMPARE(m_favourites->text(), QStringLiteral("Избранное"));
    // Entry 0 is still the one chosen, so the remove drops "Old Name".
    m_favourites->remove();
    QCOMPARE(m_favourites->entries(), QStringList({QStringLiteral("Джазик"), QStringLiteral("Disco")}));

    // A favourite added while an own station played: that station, by its name.
    run(QStringLiteral("choose:0"));
    QCOMPARE(hidden.size(), 2);
    QCOMPARE(m_player->state().address, m_server.url(QStringLiteral("jazz")));
    QCOMPARE(m_player->selection().channel, -1);
    QCOMPARE(m_player->selection().channelText, QStringLiteral("Джазик"));
    // Блюзик is not in "Мои станции", yet the add stores the name of what plays. The second add is
    // refused, which gives the second message.
    run(QStringLiteral("own:Блюзик add add"));
    QCOMPARE(m_favourites->entries(), QStringList({QStringLiteral("Джазик"), QStringLiteral("Disco"),
                                                   QStringLiteral("Блюзик")}));
    QCOMPARE(m_prompts.messages.size(), 2);
    QCOMPARE(m_prompts.messages.last(), kDuplicate);
}

// Each row gives the starting Mystation.ini, the dialog answers, the steps, and the expected rows,
// current row, dialogs and file text.
void TestLists::myStations_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("fileAfter");

    // In these rows Count is one more than the number of rows shown: Count=2 here means the single
    // row A.
    const QByteArray one = "[RowCount]\nCount=2\n[Channel]\nName1=A\nUrl1=a\n";
    // A key that a rewrite of the file drops: it shows whether the file was written.
    const QByteArray oneStray = "[RowCount]\nCount=2\n[Channel]\nName1=A\nUrl1=a\nName9=stray\n";
    const QByteArray threeStations =
        "[RowCount]\nCount=4\n[Channel]\nName1=A\nUrl1=a\nName2=B\nUrl2=b\nName3=C\nUrl3=c\n";
    const QByteArray countThreeOneStation = "[RowCount]\nCount=3\n[Channel]\nName1=A\nUrl1=a\n";
    const QStringList both{kAddressDialog, kNameDialog};
    const QString none = QString::fromLatin1(kNoFile);

    // Count=3 with two stations shows both, and only loading leaves the file as it was.
    QTest::newRow("Count 3 with two stations")
        << QByteArray("[RowCount]\nCount=3\n[Channel]\nName1=A\nUrl1=a\nName2=B\nUrl2=b\n") << QStringList()
        << QString() << strings({"A|a", "B|b"}) << 0 << QStringList()
        << QStringLiteral("Count=3;Name1=A;Url1=a;Name2=B;Url2=b");
    QTest::newRow("Count 3 with one station: the second row empty")
        << countThreeOneStation << QStringList() << QString() << strings({"A|a", "|"}) << 0 << QStringList()
        << QStringLiteral("Count=3;Name1=A;Url1=a");
    QTest::newRow("no file: the empty row") << kNoFile << QStringList() << QString() << strings({"|"}) << 0
                                            << QStringList() << none;
    QTest::newRow("no Count: the empty row")
        << QByteArray("[Channel]\nName1=A\nUrl1=a\n") << QStringList() << QString() << strings({"|"}) << 0
        << QStringList() << QStringLiteral("Count=;Name1=A;Url1=a");
    // An overlarge Count yields only the rows the file holds, and the file stays unrewritten.
    QTest::newRow("a damaged Count: the rows the file holds")
        << QByteArray("[RowCount]\nCount=2000000000\n[Channel]\nName1=A\nUrl1=a\n") << QStringList() << QString()
        << strings({"A|a"}) << 0 << QStringList() << QStringLiteral("Count=2000000000;Name1=A;Url1=a");
    // Adding into the lone empty row fills it rather than appending. The file then has Count=2
    // with one station.
    QTest::newRow("adding into the empty row")
        << kNoFile << strings({"http://x.test:8102/s", "Радио Икс"}) << QStringLiteral("addStation")
        << strings({"Радио Икс|http://x.test:8102/s"}) << 0 << both
        << QStringLiteral("Count=2;Name1=Радио Икс;Url1=http://x.test:8102/s");
    QTest::newRow("adding after a station") << one << strings({"u", "N"}) << QStringLiteral("addStation")
                                            << strings({"A|a", "N|u"}) << 0 << both
                                            << QStringLiteral("Count=3;Name1=A;Url1=a;Name2=N;Url2=u");
    // With the empty row 1 current, the new station fills it, and the current row stays on 1.
    QTest::newRow("adding into an empty current row")
        << countThreeOneStation << strings({"u", "N"}) << QStringLiteral("current:1 addStation")
        << strings({"A|a", "N|u"}) << 1 << both << QStringLiteral("Count=3;Name1=A;Url1=a;Name2=N;Url2=u");
    // The stray key Name9 proves the file was not rewritten after a Cancel at the address.
    QTest::newRow("Cancel in the address dialog: nothing written")
        << oneStray << strings({""}) << QStringLiteral("addStation") << strings({"A|a"}) << 0
        << QStringList{kAddressDialog} << QStringLiteral("Count=2;Name1=A;Url1=a;Name9=stray");
    // A Cancel at the name adds nothing, but the file is rewritten, which drops Name9.
    QTest::newRow("Cancel in the name dialog: nothing added, the file rewritten")
        << oneStray << strings({"u", ""}) << QStringLiteral("addStation") << strings({"A|a"}) << 0 << both
        << QStringLiteral("Count=2;Name1=A;Url1=a");
    // Removing the only station leaves one empty row. It is written as empty Name1 and Url1 with
    // Count=2.
    QTest::newRow("removing the only station: the empty row, Count 2")
        << one << QStringList() << QStringLiteral("removeStation") << strings({"|"}) << 0 << QStringList()
        << QStringLiteral("Count=2;Name1=;Url1=");
    QTest::newRow("removing with no station: nothing happens")
        << QByteArray("[RowCount]\nCount=2\n[Channel]\nName1=\nUrl1=\nName9=stray\n") << QStringList()
        << QStringLiteral("removeStation") << strings({"|"}) << 0 << QStringList()
        << QStringLiteral("Count=2;Name1=;Url1=;Name9=stray");
    // After removing row 1, C moves into it and stays current.
    QTest::newRow("removing the current row")
        << threeStations << QStringList() << QStringLiteral("current:1 removeStation") << strings({"A|a", "C|c"})
        << 1 << QStringList() << QStringLiteral("Count=3;Name1=A;Url1=a;Name2=C;Url2=c");
    // Removing the last row moves the current row up to the new last one, here 1.
    QTest::newRow("removing the last row: the current row moves up")
        << threeStations << QStringList() << QStringLiteral("current:2 removeStation") << strings({"A|a", "B|b"})
        << 1 << QStringList() << QStringLiteral("Count=3;Name1=A;Url1=a;Name2=B;Url2=b");
}

void TestLists::myStations() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, answers);
    QFETCH(QString, steps);
    QFETCH(QStringList, rows);
    QFETCH(int, current);
    QFETCH(QStringList, asked);
    QFETCH(QString, fileAfter);
    writeFile(path("Mystation.ini"), file);
    // The answers are set before any step, so addStation takes the address first and then the
    // name.
    m_prompts.answers = answers;

    m_stations->loadIniFiles();
    run(steps);
    QCOMPARE(rowTexts(*m_stations), rows);
    QCOMPARE(m_stations->currentRow(), current);
    QCOMPARE(m_prompts.asked, asked);
    QCOMPARE(stationsFileText(path("Mystation.ini")), fileAfter);
    // What was written reads back as the same rows.
    if (fileAfter != QString::fromLatin1(kNoFile) && !fileAfter.contains(QLatin1String("stray"))) {
        lists::MyStations again(m_player.get(), &m_prompts);
        again.loadIniFiles();
        QCOMPARE(rowTexts(again), rows);
    }
}

// Count=3 with one station: row 0 is Джазик and row 1 is empty.
void TestLists::playingARow() {
    writeFile(path("Mystation.ini"), "[RowCount]\nCount=3\n[Channel]\nName1=Джазик\nUrl1=" +
                                         m_server.url(QStringLiteral("jazz")).toUtf8() + "\n");
    m_stations->loadIniFiles();
    // Disco plays first, giving a catalog address and station name to compare against.
    run(QStringLiteral("play:Disco"));
    const QString disco = m_player->state().address;
    // The spies start after Disco, so they count only what the row plays cause.
    QSignalSpy hidden(m_stations.get(), &lists::MyStations::genreListsHidden);
    QSignalSpy reset(m_player.get(), &playback::Player::favouritesReset);

    // The empty row is no station.
    m_stations->setCurrentRow(1);
    // Playing the empty row changes nothing: no opening, same address, no hide signal.
    m_stations->play();
    QVERIFY(!m_player->state().opening);
    QCOMPARE(m_player->state().address, disco);
    QCOMPARE(hidden.size(), 0);

    m_stations->setCurrentRow(0);
    m_stations->play();
    QCOMPARE(hidden.size(), 1);
    // Playing at once, before the stream is there; the address is the one the watchdog reopens.
    QVERIFY(m_player->state().playing);
    QCOMPARE(m_player->state().address, m_server.url(QStringLiteral("jazz")));
    QCOMPARE(m_player->selection().channel, -1);
    waitForOpening();
    QCOMPARE(m_player->selection().channelText, QStringLiteral("Джазик"));
    // One favouritesReset comes from starting the own station.
    QCOMPARE(reset.size(), 1);
    // The station name of the catalog stays: no own station ever takes it.
    QCOMPARE(m_player->state().stationName, QStringLiteral("Disco"));
    // The stream really was requested from the local server.
    QCOMPARE(m_server.requests().last(), QStringLiteral("/jazz"));
}

void TestLists::eachSaveIsOneReplacement() {
    // A save replaces the whole file by one rename, so a kill at any moment leaves the old
    // list or the new one.
    WriteWatch watch(m_dir->path(), QStringLiteral("favorites.ini"));
    QVERIFY(watch.valid());
    writeFile(path("favorites.ini"), "[Section]\n1=Disco\n2=Trance\n3=House\n4=Techno\n");
    // Drops the events of the setup write, so the next take() counts only the program's writes.
    watch.take();
    m_favourites->load();
    run(QStringLiteral("choose:1 remove"));
    // One removal means one rename and no write in place.
    QCOMPARE(watch.take(), std::make_pair(1, 0));
    // The adds write nothing on their own. The single save writes both of them, appended after the
    // earlier list.
    run(QStringLiteral("play:Trance add play:Electro add"));
    QVERIFY(m_favourites->save());
    QCOMPARE(watch.take(), std::make_pair(1, 0));
    QCOMPARE(fileContent(path("favorites.ini")), QByteArray("[Section]\n1=Disco\n2=House\n3=Techno\n4=Trance\n5=Electro\n"));

    WriteWatch stationsWatch(m_dir->path(), QStringLiteral("Mystation.ini"));
    QVERIFY(stationsWatch.valid());
    writeFile(path("Mystation.ini"), "[RowCount]\nCount=4\n[Channel]\nName1=A\nUrl1=a\nName2=B\nUrl2=b\nName3=C\nUrl3=c\n");
    // Again the setup write's events are dropped before counting.
    stationsWatch.take();
    m_stations->loadIniFiles();
    // Address "d", then name "D". With row 0 current, the removeStation that follows takes out A.
    m_prompts.answers = QStringList{QStringLiteral("d"), QStringLiteral("D")};
    run(QStringLiteral("addStation"));
    QCOMPARE(stationsWatch.take(), std::make_pair(1, 0));
    run(QStringLiteral("removeStation"));
    QCOMPARE(stationsWatch.take(), std::make_pair(1, 0));
    QCOMPARE(stationsFileText(path("Mystation.ini")),
             QStringLiteral("Count=4;Name1=B;Url1=b;Name2=C;Url2=c;Name3=D;Url3=d"));
}

// One data row per catalog channel, named by its index and name.
void TestLists::everyChannelPlaysAgainAsAFavourite_data() {
    QTest::addColumn<int>("master");
    for (int i = 0; i < stations::kChannelCount; ++i)
        QTest::addRow("%d %s", i, stations::catalog()[std::size_t(i)].name) << i;
}

// Both qualities share the station name, so the entry added under K128 is found under K22. The
// replay must open the address of the quality in effect.
void TestLists::everyChannelPlaysAgainAsAFavourite() {
    QFETCH(int, master);
    for (const stations::Quality quality : {stations::Quality::K128, stations::Quality::K22}) {
        m_player->setQuality(quality);
        m_player->chooseChannel(master);
        waitForOpening();
        const QString address = m_player->state().address;
        const QString name = m_player->state().stationName;
        QCOMPARE(address, m_server.url(stations::mount(master, quality)));
        // Added once; the other quality finds it there.
        if (!m_favourites->entries().contains(name))
            m_favourites->add();
        const int entry = int(m_favourites->entries().indexOf(name));
        QVERIFY(entry >= 0);

        // Something else plays; then the favourite.
        m_player->chooseChannel((master + 1) % stations::kChannelCount);
        waitForOpening();
        QVERIFY(m_player->state().address != address);
        m_favourites->choose(entry);
        waitForOpening();
        QCOMPARE(m_player->state().address, address);
        QCOMPARE(m_player->selection().channel, master);
        QCOMPARE(m_player->state().stationName, name);
        QCOMPARE(m_server.requests().last(), u'/' + stations::mount(master, quality));
    }
    // No channel may be refused as unknown or as a duplicate.
    QVERIFY(m_prompts.messages.isEmpty());
}

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication, so no widgets are needed.
QTEST_GUILESS_MAIN(TestLists)
#include "tst_lists.moc"
