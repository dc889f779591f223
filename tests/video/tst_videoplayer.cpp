// The video player on libmpv with its null outputs ("NULL Video Renderer" and the player's
// audio output set to null), playing media that ffmpeg made for the test and a web server of
// the test serves on 127.0.0.1: each kind of channel plays, with the caption, timer and sizing
// of the playing state; "Стоп", "Играть", a double-click on a row and a renderer choice; a
// channel that cannot be opened, and addresses that must never reach mpv; a channel that
// reaches its end; full screen and back; closing; and libmpv staying out of the process until
// the first channel plays.

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "settings/paths.h"
#include "testmedia.h"
#include "video/mpvplayer.h"
#include "video/playercontroller.h"
#include "video/renderers.h"
#include "video/tformplayer.h"
#include "video/tvideowindow.h"
#include "video/videosurface.h"
#include "webserver.h"

using State = video::MpvPlayer::State;

namespace {

// Opening a stream on loopback takes mpv well under a second; a loaded machine gets ample room.
constexpr int kPlayTimeoutMs = 20000;
constexpr int kNullRenderer = 5;
const QString kIdle = QStringLiteral("Видео");

bool libmpvMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libmpv.so");
}

struct Row {
    QString name;
    QString address;
};

}  // namespace

class TestVideoPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void libmpvLoadsOnFirstPlay();
    void plays_data();
    void plays();
    void aChannelThatEndsStartsAgain();
    void rendererChoiceReopensTheChannel();
    void doubleClickOnRowPlaysIt();
    void unplayable_data();
    void unplayable();
    void refusedAddresses_data();
    void refusedAddresses();
    void fullScreenAndBack();
    void closingAndTheEnd();

private:
    // A player window whose list, from the test's web host, holds `rows`.
    void makePlayer(const QList<Row>& rows);
    void choose(int row);
    // The row is chosen and "NULL Video Renderer" picked, which opens it.
    void startWithNullRenderer(int row);
    State state() { return m_player->controller().player().state(); }

    QTemporaryDir m_media;
    QTemporaryDir m_settings;
    WebServer m_web;
    quint16 m_closedPort = 0;
    std::unique_ptr<TVideoWindow> m_fullScreen;
    std::unique_ptr<TFormPlayer> m_player;
};

void TestVideoPlayer::initTestCase() {
    QVERIFY(m_media.isValid() && m_settings.isValid());
    settings::overrideFolder(m_settings.path());
    const QString error = testmedia::make(m_media.path());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_web.setFolder(m_media.path());
    m_web.setAnswer(QStringLiteral("/"), {200, "ok", "text/html"});
    QVERIFY(m_web.listen());
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    m_closedPort = closed.serverPort();
}

void TestVideoPlayer::cleanupTestCase() {
    settings::overrideFolder({});
}

void TestVideoPlayer::init() {
    m_fullScreen = std::make_unique<TVideoWindow>();
}

void TestVideoPlayer::cleanup() {
    if (m_player) m_player->FormDestroy();
    m_player.reset();
    m_fullScreen.reset();
}

void TestVideoPlayer::makePlayer(const QList<Row>& rows) {
    QByteArray document =
        "[RowCount]\nCount=" + QByteArray::number(rows.size() + 1) + "\n[Channel]\n";
    for (int i = 0; i < rows.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        document += "Name" + n + '=' + rows[i].name.toUtf8() + "\nUrl" + n + '=' +
                    rows[i].address.toUtf8() + '\n';
    }
    m_web.setAnswer(QStringLiteral("/_TV_/prem_video.php"), {200, document, "text/plain"});
    m_player = std::make_unique<TFormPlayer>(m_fullScreen.get(), m_web.host());
    m_player->controller().player().setAudioOutput("null");
    m_player->show();
    QTRY_VERIFY_WITH_TIMEOUT(m_player->VideoListLoaded, kPlayTimeoutMs);
    QCOMPARE(m_player->ValueListEditor1->rowCount(), rows.size());
}

void TestVideoPlayer::choose(int row) {
    m_player->ValueListEditor1->setCurrentCell(row, 0);
}

void TestVideoPlayer::startWithNullRenderer(int row) {
    choose(row);
    m_player->sComboBox1->setCurrentIndex(kNullRenderer);
    emit m_player->sComboBox1->activated(kNullRenderer);
}

void TestVideoPlayer::libmpvLoadsOnFirstPlay() {
    makePlayer({{QStringLiteral("MP4"), m_web.url(testmedia::kMp4)}});
    QVERIFY2(!libmpvMapped(), "libmpv is in the process before anything played");
    startWithNullRenderer(0);
    QVERIFY(libmpvMapped());
    QTRY_COMPARE_WITH_TIMEOUT(m_player->windowTitle(), QStringLiteral("MP4"), kPlayTimeoutMs);
}

void TestVideoPlayer::plays_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("HLS") << testmedia::kHls;
    QTest::newRow("MPEG-TS over HTTP") << testmedia::kTs;
    QTest::newRow("MP4") << testmedia::kMp4;
    QTest::newRow("audio only (MP3)") << testmedia::kMp3;
}

void TestVideoPlayer::plays() {
    QFETCH(QString, path);
    const QString name =
        QStringLiteral("Канал %1").arg(QString::fromLatin1(QTest::currentDataTag()));
    makePlayer({{name, m_web.url(path)}});
    QCOMPARE(m_player->windowTitle(), kIdle);
    QVERIFY(!m_player->Timer1->isActive());

    // The player's state arrives from mpv's threads; it must be handled on the GUI thread.
    QList<State> states;
    bool offGuiThread = false;
    QObject scope;  // the connection ends with this test function
    connect(&m_player->controller().player(), &video::MpvPlayer::stateChanged, &scope,
            [&](State s) {
                states << s;
                offGuiThread |= QThread::currentThread() != qApp->thread();
            });

    const QSize before = m_player->size();
    startWithNullRenderer(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->windowTitle(), name, kPlayTimeoutMs);
    QCOMPARE(states, QList<State>({State::Opening, State::Playing}));
    QVERIFY(!offGuiThread);
    QVERIFY(m_player->Timer1->isActive());
    QCOMPARE(m_player->Timer1->interval(), 30000);
    // While a channel plays the window keeps its size.
    QCOMPARE(m_player->minimumSize(), before);
    QCOMPARE(m_player->maximumSize(), before);

    m_player->Button7->click();
    QCOMPARE(m_player->windowTitle(), kIdle);
    QCOMPARE(state(), State::Idle);
    QVERIFY(!m_player->Timer1->isActive());
    QVERIFY(m_player->maximumSize().width() > before.width());

    // "Играть" after "Стоп": the same channel from a fresh opening.
    states.clear();
    const int requests = m_web.requests(path);
    m_player->Button5->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_player->windowTitle(), name, kPlayTimeoutMs);
    QCOMPARE(states, QList<State>({State::Opening, State::Playing}));
    QVERIFY(m_web.requests(path) > requests);
}

void TestVideoPlayer::aChannelThatEndsStartsAgain() {
    // The test's server cannot seek (no ranges), as many stream servers: the 4 s clip is opened
    // anew at its end, twice over, and the player plays on throughout.
    makePlayer({{QStringLiteral("Короткий"), m_web.url(testmedia::kMp4)}});
    startWithNullRenderer(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->windowTitle(), QStringLiteral("Короткий"), kPlayTimeoutMs);
    QSignalSpy states(&m_player->controller().player(), &video::MpvPlayer::stateChanged);
    const int requests = m_web.requests(testmedia::kMp4);
    QTRY_VERIFY_WITH_TIMEOUT(m_web.requests(testmedia::kMp4) >= requests + 2, 3 * kPlayTimeoutMs);
    QCOMPARE(states.count(), 0);
    QCOMPARE(m_player->windowTitle(), QStringLiteral("Короткий"));
}

void TestVideoPlayer::rendererChoiceReopensTheChannel() {
    makePlayer({{QStringLiteral("Первый"), m_web.url(testmedia::kMp4)},
                {QStringLiteral("Второй"), m_web.url(testmedia::kTs)}});
    startWithNullRenderer(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->windowTitle(), QStringLiteral("Первый"), kPlayTimeoutMs);

    // While one channel plays, a renderer choice opens the current row anew.
    choose(1);
    QSignalSpy states(&m_player->controller().player(), &video::MpvPlayer::stateChanged);
    emit m_player->sComboBox1->activated(kNullRenderer);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->windowTitle(), QStringLiteral("Второй"), kPlayTimeoutMs);
    QCOMPARE(states.first().first().value<State>(), State::Idle);
    QCOMPARE(states.last().first().value<State>(), State::Playing);
    QVERIFY(m_web.requests(testmedia::kTs) > 0);
}

void TestVideoPlayer::doubleClickOnRowPlaysIt() {
    makePlayer({{QStringLiteral("Первый"), m_web.url(testmedia::kMp4)},
                {QStringLiteral("Радио"), m_web.url(testmedia::kMp3)}});
    startWithNullRenderer(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->windowTitle(), QStringLiteral("Первый"), kPlayTimeoutMs);

    QTableWidget* grid = m_player->ValueListEditor1;
    const QRect cell = grid->visualRect(grid->model()->index(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_COMPARE_WITH_TIMEOUT(m_player->windowTitle(), QStringLiteral("Радио"), kPlayTimeoutMs);
    QVERIFY2(!grid->isPersistentEditorOpen(grid->currentItem()) && !grid->findChild<QLineEdit*>(),
             "a double-click plays the row, it does not edit it");
}

void TestVideoPlayer::unplayable_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("fromPlaying");
    QTest::newRow("not found, from idle") << m_web.url(QStringLiteral("/missing.ts")) << false;
    QTest::newRow("not found, from playing") << m_web.url(QStringLiteral("/missing.ts")) << true;
    QTest::newRow("no server") << QStringLiteral("http://127.0.0.1:%1/live.ts").arg(m_closedPort)
                               << true;
    QTest::newRow("not media") << m_web.url(QStringLiteral("/")) << true;
}

void TestVideoPlayer::unplayable() {
    QFETCH(QString, address);
    QFETCH(bool, fromPlaying);
    makePlayer({{QStringLiteral("Рабочий"), m_web.url(testmedia::kMp4)},
                {QStringLiteral("Сломанный"), address}});
    if (fromPlaying) {
        startWithNullRenderer(0);
        QTRY_COMPARE_WITH_TIMEOUT(m_player->windowTitle(), QStringLiteral("Рабочий"),
                                  kPlayTimeoutMs);
        choose(1);
        m_player->Button5->click();
    } else {
        startWithNullRenderer(1);
    }
    // mpv was asked to open it, and gave up: the player is idle, the previous channel gone.
    QCOMPARE(state(), State::Opening);
    QTRY_COMPARE_WITH_TIMEOUT(state(), State::Idle, kPlayTimeoutMs);
    QCOMPARE(m_player->windowTitle(), kIdle);
    QVERIFY(!m_player->Timer1->isActive());
}

void TestVideoPlayer::refusedAddresses_data() {
    const QString local = m_media.filePath(testmedia::kMp4.mid(1));
    QTest::addColumn<QString>("address");
    QTest::newRow("file URL") << QStringLiteral("file://") + local;
    QTest::newRow("local path") << local;
    QTest::newRow("mpv protocol") << QStringLiteral("av://lavfi:testsrc");
    QTest::newRow("edit list") << QStringLiteral("edl://") + local;
    QTest::newRow("an option") << QStringLiteral("--vo=gpu");
    QTest::newRow("a command") << QStringLiteral("quit");
    QTest::newRow("http without host") << QStringLiteral("http:") + local;
    QTest::newRow("empty") << QString();
}

void TestVideoPlayer::refusedAddresses() {
    // The list comes from the network: an address in it names a stream on a server or nothing.
    // Each of these would play (or act) if mpv got it.
    QFETCH(QString, address);
    makePlayer({{QStringLiteral("Рабочий"), m_web.url(testmedia::kMp4)},
                {QStringLiteral("Чужой"), address}});
    startWithNullRenderer(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->windowTitle(), QStringLiteral("Рабочий"), kPlayTimeoutMs);

    QSignalSpy states(&m_player->controller().player(), &video::MpvPlayer::stateChanged);
    const int requests = m_web.totalRequests();
    choose(1);
    m_player->Button5->click();
    // Refused before mpv: the old channel stopped, and no opening began (an address handed to
    // mpv leaves the player Opening until mpv answers).
    QCOMPARE(state(), State::Idle);
    QCOMPARE(m_player->windowTitle(), kIdle);
    QCOMPARE(states.count(), 1);
    QCOMPARE(m_web.totalRequests(), requests);
}

void TestVideoPlayer::fullScreenAndBack() {
    makePlayer({{QStringLiteral("MP4"), m_web.url(testmedia::kMp4)}});
    startWithNullRenderer(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->windowTitle(), QStringLiteral("MP4"), kPlayTimeoutMs);
    QSignalSpy states(&m_player->controller().player(), &video::MpvPlayer::stateChanged);
    QWidget* picture = m_player->findChild<QWidget*>(QStringLiteral("Picture"));
    QVERIFY(picture);
    VideoSurface* surface = nullptr;
    for (QWindow* window : QGuiApplication::allWindows())
        if (auto* candidate = qobject_cast<VideoSurface*>(window)) surface = candidate;
    QVERIFY(surface);
    const WId surfaceWindow = surface->winId();

    m_player->Panel1DblClick();
    QVERIFY(m_fullScreen->isVisible());
    QVERIFY(m_fullScreen->windowState() & Qt::WindowFullScreen);
    QCOMPARE(picture->window(), m_fullScreen.get());

    // A double-click on the picture, now full screen, brings it back.
    QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_VERIFY(!m_fullScreen->isVisible());
    QCOMPARE(picture->window(), m_player.get());
    // The same native window all along: mpv, which draws into it, never lost it.
    QCOMPARE(surface->winId(), surfaceWindow);

    // The channel played on throughout: the picture moved, nothing was opened again.
    QCOMPARE(states.count(), 0);
    QCOMPARE(state(), State::Playing);

    // Idle, the full-screen window still comes and goes.
    m_player->Button7->click();
    m_player->Panel1DblClick();
    QVERIFY(m_fullScreen->isVisible());
    m_fullScreen->FormDblClick();
    QVERIFY(!m_fullScreen->isVisible());
    QCOMPARE(picture->window(), m_player.get());
}

void TestVideoPlayer::closingAndTheEnd() {
    makePlayer({{QStringLiteral("MP4"), m_web.url(testmedia::kMp4)}});
    startWithNullRenderer(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->windowTitle(), QStringLiteral("MP4"), kPlayTimeoutMs);
    m_player->Panel1DblClick();
    QVERIFY(m_fullScreen->isVisible());

    m_player->close();
    QVERIFY(!m_player->isVisible());
    QVERIFY(!m_fullScreen->isVisible());
    QCOMPARE(state(), State::Idle);
    QCOMPARE(m_player->windowTitle(), kIdle);
    QVERIFY(!m_player->Timer1->isActive());
    QVERIFY(m_player->controller().player().created());

    m_player->FormDestroy();
    QVERIFY(!m_player->controller().player().created());
}

QTEST_MAIN(TestVideoPlayer)
#include "tst_videoplayer.moc"
