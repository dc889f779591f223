// The video channel list from a web host of the test on 127.0.0.1: the documents the host may
// serve, the answers that leave the list unloaded, the "video.txt" round trip through the
// settings folder, and the player window around it (its rows, "Видео" before and after the
// answer, the message when there is no list).

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "settings/paths.h"
#include "video/channellist.h"
#include "video/tformplayer.h"
#include "video/tvideowindow.h"
#include "webserver.h"

using video::Channel;
using Channels = QList<Channel>;

// Lets the QList<Channel> columns of the data-driven tests carry Channel values.
Q_DECLARE_METATYPE(Channel)

namespace {

// The path the channel list is asked for; in these tests it is requested only after the root path
// has answered 200.
const QString kListPath = QStringLiteral("/_TV_/prem_video.php");
// The text the player is expected to show in its message box while no list is loaded.
const QString kMessage = QStringLiteral("Не удалось загрузить список каналов, попробуйте позже...");
// Bound of every wait for the list: two requests on loopback, far below the time-outs.
constexpr int kListTimeoutMs = 10000;

// One "name|address" string per table row; a missing cell reads as empty, e.g. a row without an
// address gives "Name|".
QStringList rowsOf(const QTableWidget* grid) {
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const auto text = [&](int column) {
            return grid->item(row, column) ? grid->item(row, column)->text() : QString();
        };
        rows << text(0) + u'|' + text(1);
    }
    return rows;
}

}  // namespace

// initTestCase redirects the settings folder once for the whole run. init gives each test a fresh
// WebServer whose root answers 200 with an HTML page, so a test sets only the answers it cares
// about.
class TestChannelList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void documents_data();
    void documents();
    void noList_data();
    void noList();
    void staleFileIsReplaced();
    void playerWindowShowsTheList();
    void videoBeforeTheAnswer();
    void videoWithoutList();

private:
    // Temporary settings folder for the whole run; video.txt is looked for inside it.
    QTemporaryDir m_settings;
    // Held by pointer so a test can destroy the server and leave nothing listening on its port.
    std::unique_ptr<WebServer> m_web;

    // Fetches through a fresh ChannelList and waits for its end.
    bool fetch(video::ChannelList& list, const QString& host);
    void serveList(const QByteArray& document);
};

void TestChannelList::initTestCase() {
    QVERIFY(m_settings.isValid());
    settings::overrideFolder(m_settings.path());
}

void TestChannelList::init() {
    m_web = std::make_unique<WebServer>();
    QVERIFY(m_web->listen());
    m_web->setAnswer(QStringLiteral("/"), {200, "<html>Zarlo</html>", "text/html"});
}

void TestChannelList::cleanupTestCase() {
    settings::overrideFolder({});
}

// The spy is made before fetch so that an early signal is still counted; a second listFinished
// fails the check just as a missing one does.
bool TestChannelList::fetch(video::ChannelList& list, const QString& host) {
    QSignalSpy finished(&list, &video::ChannelList::listFinished);
    list.fetch(host);
    return finished.wait(kListTimeoutMs) && finished.count() == 1;
}

void TestChannelList::serveList(const QByteArray& document) {
    m_web->setAnswer(kListPath, {200, document, "text/plain"});
}

// Each row pairs a served document with the channels expected from it. The expected count is one
// less than Count: Count=4 gives the first three of the four entries, and Count=1 gives none.
// Counts that are absent, not a number or negative also give none.
void TestChannelList::documents_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<Channels>("channels");

    const QByteArray three =
        "[Channel]\nName1=Один\nUrl1=http://a/1\nName2=Два\nUrl2=http://a/2\n"
        "Name3=Три\nUrl3=http://a/3\nName4=Четыре\nUrl4=http://a/4\n";
    QTest::newRow("count 0") << "[RowCount]\nCount=0\n" + three << Channels();
    QTest::newRow("count 1") << "[RowCount]\nCount=1\n" + three << Channels();
    QTest::newRow("count absent") << three << Channels();
    QTest::newRow("count not a number") << "[RowCount]\nCount=three\n" + three << Channels();
    QTest::newRow("count negative") << "[RowCount]\nCount=-5\n" + three << Channels();
    QTest::newRow("count 4, higher keys present")
        << "[RowCount]\nCount=4\n" + three
        << Channels{{QStringLiteral("Один"), QStringLiteral("http://a/1")},
                    {QStringLiteral("Два"), QStringLiteral("http://a/2")},
                    {QStringLiteral("Три"), QStringLiteral("http://a/3")}};
    // A document claiming two billion rows gets the bound's number of rows, the rest empty.
    Channels bounded(video::kMaxChannels);
    // Count=2147483647 gives kMaxChannels entries: the four the document names, then empty ones.
    bounded[0] = {QStringLiteral("Один"), QStringLiteral("http://a/1")};
    bounded[1] = {QStringLiteral("Два"), QStringLiteral("http://a/2")};
    bounded[2] = {QStringLiteral("Три"), QStringLiteral("http://a/3")};
    bounded[3] = {QStringLiteral("Четыре"), QStringLiteral("http://a/4")};
    QTest::newRow("count past the bound") << "[RowCount]\nCount=2147483647\n" + three << bounded;
    // Count=5 gives four entries. A missing name or address stays empty, and the fourth entry,
    // with no keys at all, is wholly empty.
    QTest::newRow("names and addresses missing")
        << QByteArray(
               "[RowCount]\nCount=5\n[Channel]\nName1=Без адреса\nUrl2=http://a/2\nName3=Полный\n"
               "Url3=http://a/3\n")
        << Channels{{QStringLiteral("Без адреса"), QString()},
                    {QString(), QStringLiteral("http://a/2")},
                    {QStringLiteral("Полный"), QStringLiteral("http://a/3")},
                    {QString(), QString()}};
    // As the host has always written it: Windows line ends, Windows-1251 text, keys in
    // another case, a key given twice (the first counts).
    QTest::newRow("windows-1251, crlf, case, duplicates")
        << QByteArray(QStringEncoder("windows-1251")
                          .encode(QStringLiteral("[ROWCOUNT]\r\ncount=2\r\n[channel]\r\nNAME1="
                                                 "Первый канал\r\nurl1=http://a/tv.m3u8\r\n"
                                                 "Name1=второй\r\n")))
        << Channels{{QStringLiteral("Первый канал"), QStringLiteral("http://a/tv.m3u8")}};
    // An empty document still counts as loaded, with no channels.
    QTest::newRow("empty document") << QByteArray() << Channels();
}

void TestChannelList::documents() {
    QFETCH(QByteArray, document);
    QFETCH(Channels, channels);
    serveList(document);

    video::ChannelList list;
    QVERIFY(fetch(list, m_web->host()));
    QVERIFY(list.loaded());
    QCOMPARE(list.channels(), channels);
    QCOMPARE(m_web->requests(QStringLiteral("/")), 1);
    QCOMPARE(m_web->requests(kListPath), 1);
    QVERIFY2(!QFile::exists(settings::filePath(QStringLiteral("video.txt"))),
             "video.txt left behind");
}

// Cases that must end the fetch with no list. listRequests is how often the list path is asked
// for: 0 when the root already fails, so a failed root means the list is never fetched.
void TestChannelList::noList_data() {
    QTest::addColumn<int>("rootStatus");
    QTest::addColumn<int>("listStatus");
    QTest::addColumn<QByteArray>("listBody");
    QTest::addColumn<bool>("hostDown");
    QTest::addColumn<bool>("hostSilent");
    QTest::addColumn<int>("listRequests");

    const QByteArray valid = "[RowCount]\nCount=2\n[Channel]\nName1=A\nUrl1=http://a/1\n";
    QTest::newRow("root not found") << 404 << 200 << valid << false << false << 0;
    QTest::newRow("root server error") << 500 << 200 << valid << false << false << 0;
    QTest::newRow("list not found") << 200 << 404 << valid << false << false << 1;
    QTest::newRow("list server error") << 200 << 500 << valid << false << false << 1;
    // The body is the valid list plus kMaxListBytes of filler, so it exceeds the bound by the
    // valid part's length.
    QTest::newRow("list too large")
        << 200 << 200 << valid + QByteArray(video::kMaxListBytes, ';') << false << false << 1;
    QTest::newRow("host down") << 200 << 200 << valid << true << false << 0;
    // Connects, then never answers: the time-out ends the fetch.
    QTest::newRow("host silent") << 200 << 200 << valid << false << true << 0;
}

void TestChannelList::noList() {
    QFETCH(int, rootStatus);
    QFETCH(int, listStatus);
    QFETCH(QByteArray, listBody);
    QFETCH(bool, hostDown);
    QFETCH(bool, hostSilent);
    QFETCH(int, listRequests);
    m_web->setAnswer(QStringLiteral("/"), {rootStatus, "root", "text/html"});
    m_web->setAnswer(kListPath, {listStatus, listBody, "text/plain"});
    // Read before any reset below, since host() needs the server.
    const QString host = m_web->host();
    // With the server destroyed, nothing listens on the port any more.
    if (hostDown) m_web.reset();
    if (hostSilent) m_web->hold();

    video::ChannelList list;
    QVERIFY(fetch(list, host));
    QVERIFY(!list.loaded());
    QCOMPARE(list.channels(), Channels());
    // Only checked while the server still exists.
    if (m_web) QCOMPARE(m_web->requests(kListPath), listRequests);
    QVERIFY(!QFile::exists(settings::filePath(QStringLiteral("video.txt"))));
}

void TestChannelList::staleFileIsReplaced() {
    // A video.txt that an interrupted run left behind must not pass for the list.
    QFile stale(settings::filePath(QStringLiteral("video.txt")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("[RowCount]\nCount=2\n[Channel]\nName1=Old\nUrl1=http://old/\n");
    stale.close();
    // The root fails, so no new list arrives; the stale file must still be gone and must not
    // supply channels.
    m_web->setAnswer(QStringLiteral("/"), {404, {}, "text/html"});

    video::ChannelList list;
    QVERIFY(fetch(list, m_web->host()));
    QCOMPARE(list.channels(), Channels());
    QVERIFY(!QFile::exists(stale.fileName()));
}

// Count=3 gives two rows; the texts of the column headers are checked as well.
void TestChannelList::playerWindowShowsTheList() {
    serveList(
        "[RowCount]\nCount=3\n[Channel]\nName1=Первый\nUrl1=http://a/"
        "1.m3u8\nName2=Второй\nUrl2=http://a/2.ts\n");
    TVideoWindow fullScreen;
    TFormPlayer player(&fullScreen, m_web->host());
    // The title is "Видео" at once, before any answer has come.
    QCOMPARE(player.windowTitle(), QStringLiteral("Видео"));
    QTRY_VERIFY_WITH_TIMEOUT(player.VideoListLoaded, kListTimeoutMs);
    QCOMPARE(rowsOf(player.ValueListEditor1),
             QStringList({QStringLiteral("Первый|http://a/1.m3u8"),
                          QStringLiteral("Второй|http://a/2.ts")}));
    QCOMPARE(player.ValueListEditor1->horizontalHeaderItem(0)->text(),
             QStringLiteral("Название канала"));
    QCOMPARE(player.ValueListEditor1->horizontalHeaderItem(1)->text(),
             QStringLiteral("URL адрес канала"));
}

// showFrom is expected to return only after the message box is closed. The box is therefore read
// and closed by a zero timer queued before the call, which fires inside that modal loop.
void TestChannelList::videoBeforeTheAnswer() {
    // The host holds its answer: the window is there at once, "Видео" says the list is not
    // loaded (yet) and shows the empty player; the rows come when the answer does.
    serveList("[RowCount]\nCount=2\n[Channel]\nName1=Поздний\nUrl1=http://a/late\n");
    m_web->hold();
    TVideoWindow fullScreen;
    TFormPlayer player(&fullScreen, m_web->host());
    QWidget mainWindow;
    mainWindow.move(200, 150);

    QString shown;
    QTimer::singleShot(0, this, [&shown] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    player.showFrom(&mainWindow);
    QCOMPARE(shown, kMessage);
    QVERIFY(player.isVisible());
    // The player is expected to open 80 pixels right of and below the main window's position.
    QCOMPARE(player.pos(), mainWindow.pos() + QPoint(80, 80));
    QCOMPARE(player.ValueListEditor1->rowCount(), 0);

    // Waiting for the root request ensures the fetch has started before the held answer is
    // released.
    QTRY_COMPARE(m_web->requests(QStringLiteral("/")), 1);
    m_web->release();
    QTRY_VERIFY_WITH_TIMEOUT(player.VideoListLoaded, kListTimeoutMs);
    QCOMPARE(rowsOf(player.ValueListEditor1), QStringList(QStringLiteral("Поздний|http://a/late")));

    // Loaded now: no message.
    player.hide();
    // Shown again once the list is loaded: no modal box may appear.
    player.showFrom(&mainWindow);
    QVERIFY(player.isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

// The server is destroyed before the player is built, so the player's fetch fails. The test waits
// for the ChannelList the player owns to finish before opening the player.
void TestChannelList::videoWithoutList() {
    const QString host = m_web->host();
    m_web.reset();
    TVideoWindow fullScreen;
    TFormPlayer player(&fullScreen, host);
    QWidget mainWindow;
    QSignalSpy finished(player.findChild<video::ChannelList*>(), &video::ChannelList::listFinished);
    QVERIFY(finished.wait(kListTimeoutMs));
    QVERIFY(!player.VideoListLoaded);

    bool messageShown = false;
    // The box must carry kMessage and the critical icon.
    QTimer::singleShot(0, this, [&messageShown] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        messageShown = box->text() == kMessage && box->icon() == QMessageBox::Critical;
        box->button(QMessageBox::Ok)->click();
    });
    player.showFrom(&mainWindow);
    QVERIFY(messageShown);
    QVERIFY(player.isVisible());
    QCOMPARE(player.ValueListEditor1->rowCount(), 0);
    // The title stays "Видео" when no list came.
    QCOMPARE(player.windowTitle(), QStringLiteral("Видео"));
}

// Creates the application the widgets need and runs each private slot as a test.
QTEST_MAIN(TestChannelList)
#include "tst_channellist.moc"
