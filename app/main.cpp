// The program entry: creates the windows in their fixed order, the main window first (its
// creation runs the whole start-up), shows only the main window and runs the event loop.
// Every way to end (close command, "Выход", SIGTERM, SIGINT, SIGHUP) runs the destroy steps,
// newest window first and the main window last. A launch while a player already runs only
// brings that player's window to the front.

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QLabel>
#include <QLineEdit>

#include "app/accessibility.h"
#include "app/allocator.h"
#include "app/captions.h"
#include "app/pages/chatpage.h"
#include "app/taboutbox.h"
#include "app/terminationsignals.h"
#include "app/tform1.h"
#include "app/windowset.h"
#include "chat/form4.h"
#include "desktop/busnames.h"
#include "desktop/mpris.h"
#include "desktop/singleinstance.h"
#include "desktop/sleepinhibitor.h"
#include "playback/player.h"
#include "scheduler/tform2.h"
#include "video/tformplayer.h"
#include "video/tvideowindow.h"

namespace {

// What the chat window reads from the main window's page "Чат".
chat::ChatOptions chatOptions(const ChatPage* page) {
    chat::ChatOptions options;
    options.nickname = [page] { return page->sEdit2->text(); };
    options.signalInOut = [page] { return page->sCheckBox7->isChecked(); };
    options.signalPublic = [page] { return page->sCheckBox8->isChecked(); };
    options.signalPrivate = [page] { return page->sCheckBox9->isChecked(); };
    options.reconnect = [page] { return page->sCheckBox10->isChecked(); };
    options.host = [page] { return page->sLabel22->text(); };
    options.port = [page] { return page->sLabel23->text(); };
    options.showUserNumber = [page](const QString& number) { page->sEdit3->setText(number); };
    return options;
}

}  // namespace

int main(int argc, char* argv[]) {
    limitAllocatorArenas();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zarlo-radio"));
    QApplication::setApplicationDisplayName(captions::kProgramTitle);
    QApplication::setDesktopFileName(desktop::kDesktopEntry);
    accessibility::install();
    // The window hides to the tray; only an end of the program ends the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before anything reads the settings: a second player would share their files.
    if (desktop::claimOrRaise(QDBusConnection::sessionBus()) == desktop::Launch::AlreadyRunning)
        return 0;

    // Before any window exists, so that a signal during the start-up waits for the loop.
    TerminationSignals terminationSignals;
    WindowSet windows;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &windows, &WindowSet::endProgram);

    auto* form1 = windows.add(new TForm1);
    if (form1->audioStartFailed()) {
        // The message has been shown; nothing else is created and nothing is saved.
        windows.endProgram();
        windows.deleteAll();
        return 1;
    }
    QObject::connect(form1, &TForm1::programEndRequested, &windows, &WindowSet::endProgram);
    auto* aboutBox = windows.add(new TAboutBox(form1->hosts().web));
    auto* form2 = windows.add(new TForm2(form1->schedule()));
    auto* form4 = windows.add(new TForm4);
    auto* videoWindow = windows.add(new TVideoWindow);
    auto* videoPlayer = windows.add(new TFormPlayer(videoWindow, form1->hosts().web));
    // The update window (TForm3) is created on its first use by the main window.

    form4->setOptions(chatOptions(form1->chatPage()));
    form1->setAboutBox(aboutBox);
    form1->setTimerWindow(form2);
    form1->setChatWindow(form4);
    form1->setVideoPlayer(videoPlayer);

    // The desktop's media controls and the sleep lock follow the player.
    desktop::Mpris mpris(form1->player());
    QObject::connect(&mpris, &desktop::Mpris::raiseRequested, form1, &TForm1::N1Click);
    // Queued: Quit is answered first, and the release of the name at the end waits until
    // that answer has left.
    QObject::connect(&mpris, &desktop::Mpris::quitRequested, &windows, &WindowSet::endProgram, Qt::QueuedConnection);
    mpris.registerOn(QDBusConnection::sessionBus());
    desktop::SleepInhibitor sleepLock;
    QObject::connect(form1->player(), &playback::Player::stateChanged, &sleepLock,
                     [&sleepLock](const playback::PlayState& state) { sleepLock.setPlaying(state.playing); });
    sleepLock.setPlaying(form1->player()->state().playing);

    form1->show();
    if (!windows.isEnding())
        QApplication::exec();
    windows.deleteAll();
    desktop::release(QDBusConnection::sessionBus());
    return 0;
}
