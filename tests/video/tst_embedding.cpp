// The picture inside the player's window on a real X server (Xvfb, started by the test): mpv
// draws through its software X11 output into the player's native window, the way it does on
// a listener's desktop; full screen moves that window, with mpv's picture in it, into the
// full-screen window and back, while the channel plays on.

#include <QComboBox>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "fixtures/xservertest.h"
#include "settings/paths.h"
#include "testmedia.h"
#include "video/mpvplayer.h"
#include "video/playercontroller.h"
#include "video/tformplayer.h"
#include "video/tvideowindow.h"
#include "video/videosurface.h"
#include "webserver.h"

namespace {

constexpr int kPlayTimeoutMs = 20000;
// "VRM7 WindowLess": mpv's X11 output, which draws without a GPU.
constexpr int kSoftwareRenderer = 2;

struct XTree {
    QString parent;
    QStringList childClasses;
};

// The parent of `window` and the classes of its children, as the X server has them.
XTree xtree(WId window) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-children"), QStringLiteral("-id"),
                    QStringLiteral("0x") + QString::number(window, 16)});
    if (!xwininfo.waitForFinished(10000)) return {};
    const QString text = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    XTree tree;
    const auto parent =
        QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-f]+)")).match(text);
    tree.parent = parent.captured(1);
    // A child line: "     0x400002 (has no name): ("x11" "mpv")  488x329+0+0  +0+0".
    const QRegularExpression child(QLatin1String(R"re(^\s+0x[0-9a-f]+ .*\("[^"]*" "([^"]*)"\))re"),
                                   QRegularExpression::MultilineOption);
    for (auto it = child.globalMatch(text); it.hasNext();)
        tree.childClasses << it.next().captured(1);
    return tree;
}

QString hex(WId window) {
    return QStringLiteral("0x") + QString::number(window, 16);
}

}  // namespace

class TestEmbedding : public QObject {
    Q_OBJECT

private slots:
    void pictureFollowsTheWindow();
};

void TestEmbedding::pictureFollowsTheWindow() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir media;
    QTemporaryDir settingsFolder;
    QVERIFY(media.isValid() && settingsFolder.isValid());
    settings::overrideFolder(settingsFolder.path());
    const QString error = testmedia::make(media.path());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    WebServer web;
    web.setFolder(media.path());
    QVERIFY(web.listen());

    TVideoWindow fullScreen;
    auto player = std::make_unique<TFormPlayer>(&fullScreen, web.host());
    player->controller().player().setAudioOutput("null");
    player->ValueListEditor1->insertRow(0);
    player->ValueListEditor1->setItem(0, 0, new QTableWidgetItem(QStringLiteral("MP4")));
    player->ValueListEditor1->setItem(0, 1, new QTableWidgetItem(web.url(testmedia::kMp4)));
    player->ValueListEditor1->setCurrentCell(0, 0);
    player->show();
    QVERIFY(QTest::qWaitForWindowExposed(player.get()));

    VideoSurface* surface = nullptr;
    for (QWindow* window : QGuiApplication::allWindows())
        if (auto* candidate = qobject_cast<VideoSurface*>(window)) surface = candidate;
    QVERIFY(surface);
    const WId picture = surface->winId();

    player->sComboBox1->setCurrentIndex(kSoftwareRenderer);
    player->sComboBox1Change();
    QTRY_COMPARE_WITH_TIMEOUT(player->windowTitle(), QStringLiteral("MP4"), kPlayTimeoutMs);
    // mpv's own window sits inside the picture, in the player's window.
    QTRY_COMPARE_WITH_TIMEOUT(xtree(picture).childClasses, QStringList(QStringLiteral("mpv")),
                              kPlayTimeoutMs);
    QCOMPARE(xtree(picture).parent, hex(player->winId()));

    QSignalSpy states(&player->controller().player(), &video::MpvPlayer::stateChanged);
    player->Panel1DblClick();
    QVERIFY(QTest::qWaitForWindowExposed(&fullScreen));
    QTRY_COMPARE(xtree(picture).parent, hex(fullScreen.winId()));
    QCOMPARE(xtree(picture).childClasses, QStringList(QStringLiteral("mpv")));

    QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(xtree(picture).parent, hex(player->winId()));
    QCOMPARE(xtree(picture).childClasses, QStringList(QStringLiteral("mpv")));
    QCOMPARE(states.count(), 0);

    player->FormDestroy();
    QVERIFY(xtree(picture).childClasses.isEmpty());
    player.reset();
    settings::overrideFolder({});
}

int main(int argc, char* argv[]) {
    return fixtures::execOnXServer<TestEmbedding>(argc, argv);
}

#include "tst_embedding.moc"
