// The main window's side of the update check: the page "Обновления" follows the published
// version without delaying the start-up, and its "Скачать" opens one kept update window.

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/pages/updatespage.h"
#include "app/tform1.h"
#include "settings/paths.h"
#include "updates/tform3.h"
#include "updates/updatecheck.h"
#include "webserver.h"

using testweb::Response;
using testweb::WebServer;

// Registering Response as a metatype lets it serve as a QTest data column that QFETCH can read
// back.
Q_DECLARE_METATYPE(testweb::Response)

namespace {

// One bound serves both the wait for the check's finished signal and the wait for the download
// window's notes.
constexpr int kAnswerWaitMs = 20000;

}  // namespace

class TestUpdatesPage : public QObject {
    Q_OBJECT
private slots:
    // Each test function runs between a fresh init() and cleanup(), so every form reads a new
    // settings folder and talks to a new server.
    void init();
    void cleanup();
    void pageFollowsVersion_data();
    void pageFollowsVersion();
    void downloadButtonKeepsOneWindow();

private:
    // A main window whose web host is the test server.
    std::unique_ptr<TForm1> start();
    // A tab is found by its index in the page control, so this tests the tab's visibility rather
    // than whether the page widget is shown.
    bool pageShown(const TForm1& form) const {
        return form.sPageControl1->isTabVisible(form.sPageControl1->indexOf(form.updatesPage()));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<WebServer> m_server;
};

// XDG_CONFIG_HOME and the settings folder both point into the temporary directory, so nothing a
// test writes reaches the real user configuration.
void TestUpdatesPage::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("xdg"))));
    settings::overrideFolder(m_dir->path());
    m_server = std::make_unique<WebServer>();
    QFile config(m_dir->filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The Web host is set to the test server. The QFile closes and flushes when init() returns,
    // before any TForm1 reads it.
    config.write("[Hosts]\nWeb=" + m_server->host().toLatin1() + "\n");
}

void TestUpdatesPage::cleanup() {
    // The override is cleared before the folder it names is deleted.
    settings::overrideFolder(QString());
    m_server.reset();
    m_dir.reset();
}

std::unique_ptr<TForm1> TestUpdatesPage::start() {
    return std::make_unique<TForm1>();
}

void TestUpdatesPage::pageFollowsVersion_data() {
    QTest::addColumn<Response>("version");
    QTest::addColumn<bool>("shown");
    // The "same" row uses the version the label shows, so the page stays hidden. A 404 or a server
    // that never answers also leave it hidden.
    QTest::newRow("same") << Response{200, "4.9.1.0", Response::Mode::Whole} << false;
    QTest::newRow("other") << Response{200, "5.0.0.0", Response::Mode::Whole} << true;
    QTest::newRow("absent") << Response{404, "", Response::Mode::Whole} << false;
    QTest::newRow("never answers") << Response{200, "", Response::Mode::Silent} << false;
}

void TestUpdatesPage::pageFollowsVersion() {
    QFETCH(Response, version);
    QFETCH(bool, shown);

    // Both paths are registered before start(), since constructing the form starts the check.
    m_server->on("/update/opisanie.txt", {200, "Что нового", Response::Mode::Whole});
    m_server->on("/update/version.txt", version);
    const std::unique_ptr<TForm1> form = start();
    // The start-up is over before any answer: the page waits hidden.
    QVERIFY(!pageShown(*form));
    QCOMPARE(form->updatesPage()->sLabel21->text(), QStringLiteral("4.9.1.0"));
    auto* check = form->findChild<updates::UpdateCheck*>();
    QVERIFY(check);
    // The spy is attached after construction, so the test relies on finished coming later. Even
    // the silent row must end within kAnswerWaitMs.
    QSignalSpy finished(check, &updates::UpdateCheck::finished);
    QVERIFY(finished.wait(kAnswerWaitMs));
    QCOMPARE(pageShown(*form), shown);
    // The notes come first, whatever the version does.
    QCOMPARE(form->updatesPage()->sMemo1->toPlainText(), QStringLiteral("Что нового"));
}

void TestUpdatesPage::downloadButtonKeepsOneWindow() {
    m_server->on("/update/opisanie.txt", {200, "Что нового", Response::Mode::Whole});
    const std::unique_ptr<TForm1> form = start();
    // The window is moved to a fixed place, so the expected (40, 40) offset of the update window
    // is measured from a known position.
    form->move(300, 200);
    // Each click must find exactly one TForm3. After the first window is hidden, the second click
    // has to show that same kept window again.
    for (int click = 0; click < 2; ++click) {
        form->updatesPage()->sButton15->click();
        const QList<TForm3*> windows = form->findChildren<TForm3*>();
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows.first()->isVisible());
        QCOMPARE(windows.first()->pos(), form->pos() + QPoint(40, 40));
        QTRY_COMPARE_WITH_TIMEOUT(windows.first()->sMemo1->toPlainText(), QStringLiteral("Что нового"), kAnswerWaitMs);
        windows.first()->hide();
    }
    // Once by the start-up check, once by the window: a second click fetches nothing again.
    QCOMPARE(m_server->requestsFor("/update/opisanie.txt").size(), 2);
}

QTEST_MAIN(TestUpdatesPage)
#include "tst_updatespage.moc"
