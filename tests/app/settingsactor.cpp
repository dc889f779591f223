// A helper of tst_settingskill: the main window in a process of its own, with its settings in
// the folder given, doing one of the listener's saves over and over until it is killed.
//
//   settingsactor FOLDER equalizer   the own equalizer preset saved, the bands all at
//                                    kPositionA and all at kPositionB in turn
//
// It prints "ready" once the window exists and the saves begin.

#include <QApplication>
#include <QPushButton>
#include <QSlider>

#include <cstdio>

#include "app/pages/equalizerpage.h"
#include "app/tform1.h"
#include "settings/paths.h"
#include "tests/app/settingsactor.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    settings::overrideFolder(QString::fromLocal8Bit(argv[1]));
    const QByteArray action(argv[2]);
    TForm1 form1;
    std::puts("ready");
    std::fflush(stdout);

    if (action == "equalizer") {
        EqualizerPage* page = form1.equalizerPage();
        for (int round = 0;; ++round) {
            const int position = round % 2 == 0 ? actor::kPositionA : actor::kPositionB;
            for (QSlider* band : page->bands)
                band->setValue(position);
            page->sButton5->click();
        }
    }
    return 2;
}
