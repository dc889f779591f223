// The web search for the title on air: the address each service gets for a title, with the
// title's own "&", "#", "+" and "?" kept inside the searched text; the hosts as settings.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "lists/prompts.h"
#include "lists/searchservices.h"
#include "lists/tracksearch.h"
#include "settings/inifile.h"

namespace {

class RecordingBrowser : public lists::Browser {
public:
    bool openUrl(const QUrl& url) override {
        opened << url;
        return works;
    }
    QList<QUrl> opened;
    bool works = true;
};

// The title a service reads back from the address: the last query value, or the last path
// segment for the services that put the title there.
QString titleReadBack(const QUrl& url, bool inPath) {
    if (inPath) {
        // The segment as sent, decoded on its own: an encoded "/" inside it stays text.
        const QString path = url.path(QUrl::FullyEncoded);
        return QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(u'/') + 1).toUtf8());
    }
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    return items.isEmpty() ? QString() : items.last().second;
}

}  // namespace

class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void hostsAreSettings();
};

void TestSearch::addresses_data() {
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("address");
    const auto row = [](const char* name, int service, const char* title, const char* address) {
        QTest::newRow(name) << service << QString::fromUtf8(title) << QByteArray(address);
    };
    row("empty title: the search page", 2, "", "https://www.google.ru/search?q=");
    row("blanks", 1, "Daft Punk - One More Time", "http://yandex.ru/yandsearch?text=Daft%20Punk%20-%20One%20More%20Time");
    row("Cyrillic", 0, "Кино - Группа крови",
        "http://go.mail.ru/search?fm=1&rf=0010&q="
        "%D0%9A%D0%B8%D0%BD%D0%BE%20-%20%D0%93%D1%80%D1%83%D0%BF%D0%BF%D0%B0%20%D0%BA%D1%80%D0%BE%D0%B2%D0%B8");
    row("ampersand", 3, "Simon & Garfunkel", "http://www.youtube.com/results?search_query=Simon%20%26%20Garfunkel");
    row("hash", 9, "C# Minor", "http://zaycev.net/search.html?query_search=C%23%20Minor");
    row("plus", 4, "Dido + Eminem", "https://vk.com/search?&c[section]=audio&c[q]=Dido%20%2B%20Eminem");
    row("question mark", 6, "Why? - Song", "http://audiopoisk.com/?q=Why%3F%20-%20Song");
    row("path service, ampersand and hash", 5, "A & B #1", "http://ololo.fm/search/A%20%26%20B%20%231");
    row("path service, slash and question mark", 7, "AC/DC?", "http://muzofon.com/search/AC%2FDC%3F");
    row("path service, empty title", 8, "", "http://zvonko.me/");
}

void TestSearch::addresses() {
    QFETCH(int, service);
    QFETCH(QString, title);
    QFETCH(QByteArray, address);
    RecordingBrowser browser;
    lists::TrackSearch search(&browser);
    search.search(service, title);
    QCOMPARE(browser.opened.size(), 1);
    const QUrl url = browser.opened.front();
    QVERIFY(url.isValid());
    QCOMPARE(url.toEncoded(), address);
    // The service gets the whole title back, whatever it holds.
    const std::string_view path = lists::searchServices()[std::size_t(service)].path;
    const bool inPath = path.back() == '/';
    QCOMPARE(titleReadBack(url, inPath), title);
}

void TestSearch::hostsAreSettings() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[SearchHosts]\nGoogle=www.google.com\nYandex=  \nZaycev=127.0.0.1:8080\n");
    file.close();
    const auto hosts = lists::readSearchHosts(settings::IniFile(path));

    RecordingBrowser browser;
    lists::TrackSearch search(&browser);
    search.setHosts(hosts);
    // A blank host reads as the built-in one; a host with a port is taken as it stands.
    QCOMPARE(search.address(2, QStringLiteral("x")).toEncoded(), QByteArray("https://www.google.com/search?q=x"));
    QCOMPARE(search.address(1, QStringLiteral("x")).toEncoded(), QByteArray("http://yandex.ru/yandsearch?text=x"));
    QCOMPARE(search.address(9, QStringLiteral("x")).toEncoded(),
             QByteArray("http://127.0.0.1:8080/search.html?query_search=x"));
    // No entry outside the menu opens anything; a browser that fails is not retried.
    search.search(-1, QStringLiteral("x"));
    search.search(lists::kSearchServiceCount, QStringLiteral("x"));
    QVERIFY(browser.opened.isEmpty());
    browser.works = false;
    search.search(0, QStringLiteral("x"));
    QCOMPARE(browser.opened.size(), 1);
    // Reading the hosts writes nothing.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[SearchHosts]\nGoogle=www.google.com\nYandex=  \nZaycev=127.0.0.1:8080\n"));
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
