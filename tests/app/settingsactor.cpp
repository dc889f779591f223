// A helper of tst_settingskill: the main window in a process of its own, with its settings in
// the folder given, doing one of the listener's saves over and over until it is killed.
//
//   settingsactor FOLDER equalizer   the own equalizer preset saved, the bands all at
//                                    kPositionA and all at kPositionB in turn
//   settingsactor FOLDER favourites  a favourite added, the first removed (which writes
//                                    favorites.ini), round the ring
//   settingsactor FOLDER stations    an own station added and the first removed, each
//                                    writing Mystation.ini, round the ring
//
// It prints "ready" once the window exists and the saves begin. Its stream hosts point at a
// closed port, so the streams that choosing a favourite starts fail at once.

#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QStringList>

#include <cstdio>

#include "app/pages/equalizerpage.h"
#include "app/tform1.h"
#include "lists/favourites.h"
#include "lists/mystations.h"
#include "lists/prompts.h"
#include "playback/player.h"
#include "settings/paths.h"
#include "tests/app/settingsactor.h"

namespace {

// The answers a listener types into the add dialogs: the window's own dialogs are modal.
class Answers : public lists::Prompts {
public:
    QStringList next;
    QString askText(const QString&, const QString&) override { return next.isEmpty() ? QString() : next.takeFirst(); }
    void showMessage(const QString&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    settings::overrideFolder(QString::fromLocal8Bit(argv[1]));
    const QByteArray action(argv[2]);
    TForm1 form1;
    Answers answers;
    lists::MyStations own(form1.player(), &answers);
    own.loadIniFiles();
    std::puts("ready");
    std::fflush(stdout);

    for (int round = 0;; ++round) {
        if (action == "equalizer") {
            const int position = round % 2 == 0 ? actor::kPositionA : actor::kPositionB;
            for (QSlider* band : form1.equalizerPage()->bands)
                band->setValue(position);
            form1.equalizerPage()->sButton5->click();
        } else if (action == "favourites") {
            // The master list shows the next channel of the ring; "add", then the first
            // favourite chosen and removed.
            const QString next = actor::favourite(round + actor::kListed);
            form1.player()->setChannel(stations::findChannel(next));
            form1.player()->takeStationName();
            form1.favourites()->add();
            form1.favourites()->choose(0);
            form1.favourites()->remove();
        } else if (action == "stations") {
            const actor::OwnStation next = actor::ownStation(round + actor::kListed);
            answers.next = {next.address, next.name};
            own.setCurrentRow(int(own.rows().size()) - 1);
            own.add();
            own.setCurrentRow(0);
            own.remove();
        } else {
            return 2;
        }
    }
}
