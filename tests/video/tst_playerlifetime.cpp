// The player window and its libmpv player made and destroyed over and over, each time playing
// a channel with null outputs: run under LeakSanitizer, nothing of libmpv's player, its event
// handling or the window may be left behind. Both ends are taken: the program's destroy step
// before deletion, and deletion alone.

#include <QComboBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "settings/paths.h"
#include "testmedia.h"
#include "video/mpvplayer.h"
#include "video/playercontroller.h"
#include "video/renderers.h"
#include "video/tformplayer.h"
#include "video/tvideowindow.h"
#include "webserver.h"

namespace {

constexpr int kRounds = 6;
constexpr int kPlayTimeoutMs = 20000;

}  // namespace

class TestPlayerLifetime : public QObject {
    Q_OBJECT

private slots:
    void createAndDestroy();
};

void TestPlayerLifetime::createAndDestroy() {
    QTemporaryDir media;
    QTemporaryDir settingsFolder;
    QVERIFY(media.isValid() && settingsFolder.isValid());
    settings::overrideFolder(settingsFolder.path());
    const QString error = testmedia::make(media.path());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    WebServer web;
    web.setFolder(media.path());
    QVERIFY(web.listen());

    for (int round = 0; round < kRounds; ++round) {
        TVideoWindow fullScreen;
        auto player = std::make_unique<TFormPlayer>(&fullScreen, web.host());
        player->controller().player().setAudioOutput("null");
        player->ValueListEditor1->insertRow(0);
        player->ValueListEditor1->setItem(0, 0, new QTableWidgetItem(QStringLiteral("MP4")));
        player->ValueListEditor1->setItem(0, 1, new QTableWidgetItem(web.url(testmedia::kMp4)));
        player->ValueListEditor1->setCurrentCell(0, 0);
        player->sComboBox1->setCurrentIndex(int(video::kRenderers.size()) - 1);
        player->sComboBox1Change();
        QTRY_COMPARE_WITH_TIMEOUT(player->windowTitle(), QStringLiteral("MP4"), kPlayTimeoutMs);
        if (round % 2 == 0) {
            player->FormDestroy();
            QVERIFY(!player->controller().player().created());
        }
        player.reset();
    }
    settings::overrideFolder({});
}

QTEST_MAIN(TestPlayerLifetime)
#include "tst_playerlifetime.moc"
