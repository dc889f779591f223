#pragma once
// The main window: six pages, the tray icon and its menu, the pop-up menus and the timers.
// The window only composes and shows: each page is its own class; the player
// (playback::Player) owns the playing state and its sequences, and the handlers with their
// given names forward to it. This class wires the connections in one place (tform1.cpp),
// mirrors the player's state into the controls (tform1state.cpp), runs the start-up
// (tform1startup.cpp), the genre lists (tform1genres.cpp), the tuner's handlers
// (tform1tuner.cpp), the audio engine's set-up (tform1audio.cpp), the equalizer presets and
// the spectrum display (tform1sound.cpp), the lists' handlers and their display
// (tform1lists.cpp; the controllers of lists/ own favourites, own stations and the search)
// and the destroy step (tform1shutdown.cpp).

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "playback/nowplaying.h"
#include "playback/playstate.h"
#include "playback/streamsound.h"
#include "settings/hosts.h"
#include "settings/inifile.h"
#include "stations/catalog.h"
#include "scheduler/schedule.h"

class ChatPage;
class ControlPage;
class EqualizerPage;
class ListDialogs;
class MyStationsPage;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class SettingsPage;
class TForm3;
class TFormPlayer;
class UpdatesPage;
namespace lists {
class Favourites;
class MyStations;
class TrackSearch;
}
namespace playback {
class Player;
class Tuner;
}
namespace recording {
class Recorder;
}
namespace sound {
class Equalizer;
class SpectrumView;
}

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds the window and runs the start-up (FormCreate).
    explicit TForm1(QWidget* parent = nullptr);
    // Frees the stream, and the engine when this window started it.
    ~TForm1() override;

    // Destroy step: autostart, the main writing of Config.ini, the favourites.
    void FormDestroy();

    // Pages, in their order.
    ControlPage* controlPage() const { return m_control; }
    SettingsPage* settingsPage() const { return m_settings; }
    EqualizerPage* equalizerPage() const { return m_equalizer; }
    UpdatesPage* updatesPage() const { return m_updates; }
    MyStationsPage* myStationsPage() const { return m_myStations; }
    ChatPage* chatPage() const { return m_chat; }

    QTabWidget* sPageControl1;
    QSystemTrayIcon* TrayIcon1;
    QMenu* PopupMenu1;  // tray menu
    QMenu* PopupMenu2;  // search services
    QMenu* PopupMenu3;  // genre filter
    QTimer* Timer1;     // clock, then the schedule
    QTimer* Timer2;     // connection indicator
    QTimer* Timer3;     // spectrum frames
    QTimer* Timer4;     // reconnect watchdog
    QTimer* Timer5;     // title scrolling

    // The other windows that this one opens; the program entry hands them over.
    void setAboutBox(QDialog* aboutBox) { m_aboutBox = aboutBox; }
    void setTimerWindow(QWidget* timerWindow) { m_timerWindow = timerWindow; }
    void setChatWindow(QWidget* chatWindow) { m_chatWindow = chatWindow; }
    void setVideoPlayer(TFormPlayer* videoPlayer) { m_videoPlayer = videoPlayer; }

    const settings::Hosts& hosts() const { return m_hosts; }
    // The player: the playing state and its sequences; its tuner makes every engine call.
    playback::Player* player() const { return m_player; }
    playback::Tuner* tuner() const;
    // The daily schedule that Timer1 drives; the timer dialog pushes its values into it.
    scheduler::Schedule* schedule() const { return m_schedule; }
    // The spectrum display's controller: its clock, painter and colours.
    sound::SpectrumView* spectrum() const { return m_spectrum; }
    // The lists: favourites, "Мои станции", the title search.
    lists::Favourites* favourites() const { return m_favourites; }
    lists::MyStations* ownStations() const { return m_ownStations; }
    // True when the start-up ended at the audio initialisation on the stored output device;
    // the program then ends without restoring or saving anything.
    bool audioStartFailed() const { return m_audioStartFailed; }
    // Address composition: writes the server prefix (Label7) and the current stream address
    // (Label1) from the server choice and the master index, with the 128K or 22K mount.
    void BuildAddress128K();
    void BuildAddress22K();

    // Tray and window.
    void N1Click();  // show the window
    void N3Click();  // end the program
    void N4Click();  // about box
    void sButton16Click();  // chat window
    void sButton10Click();  // timer window
    void sButton11Click();  // video player
    void sButton15Click();  // update window
    // Genres: the filter menu, "ВСЕ СТАНЦИИ", one genre list shown, a choice in a genre list.
    void sSpeedButton6Click();
    void N2Click();
    void showGenre(int genre);
    void genreListChange(int genre);
    // Controls whose change actions belong to the shell.
    void sCheckBox5Click();
    void sTrackBar14Change();
    void sTrackBar2Change();
    void sComboBox3Select();
    void Timer1Timer();
    void Timer2Timer();

    // Tuner: play/stop, master list, server, quality, watchdog, volume, mute.
    void sButton1Click();
    void sComboBox1Change();
    void sComboBox2Change();
    void sRadioButton1Click();
    void sRadioButton2Click();
    void Timer4Timer();
    void sTrackBar1Change();
    void sSpeedButton7Click();
    // Equalizer and balance on the current stream.
    void bandChange(int band);
    void sTrackBar13Change();
    // Presets and the own preset (the equalizer page); the spectrum display and its colours.
    void sComboBox5Change();
    void sButton5Click();
    void PaintBox1Click();
    void sButton7Click();
    void sButton8Click();
    // The record control back to idle, the stream's encoders stopped.
    void EndRecording();
    // The recorder (tform1recording.cpp): the record control, the song-change cut, the
    // folder field's browse button (it clears the field first), the quality list.
    void sButton3Click();
    void CutRecording(const playback::TitleRead& title);
    void sDirectoryEdit1ButtonClick();
    void sComboBox24Change();
    recording::Recorder* recorder() const { return m_recorder; }
    // Now-playing title: what a refresh read goes to the label, tray tooltip and balloon.
    void RefreshTitle(const playback::TitleRead& title);
    // The song-change notification's work, on this window's thread, with the title heard.
    void SongChangeProc(const playback::TitleRead& title);
    void Label2Click();
    void Timer5Timer();

    // Favourites: add, remove, choose.
    void sButton2Click();
    void sButton4Click();
    void sComboBox4Change();
    // "Мои станции": add, remove, play the current row.
    void Button1Click();
    void Button2Click();
    void ValueListEditor1DblClick();
    // Title search: the service menu at the pointer; an entry of it (menu order) searches
    // the title as the label shows it.
    void sButton6Click();
    void searchMenuClick(int service);

    // Audio engine: output device, refresh, proxy switch, buffer menu (entry 0 "Default",
    // 1 .. 10 seconds).
    void sComboBox25Change();
    void sSpeedButton8Click();
    void ed_ProxyServerChange();
    void sButton14Click();
    void bufferMenuClick(int entry);
    void default1Click() { bufferMenuClick(0); }
    void N01Click() { bufferMenuClick(1); }
    void N110Click() { bufferMenuClick(2); }
    void N111Click() { bufferMenuClick(3); }
    void N21Click() { bufferMenuClick(4); }
    void N22Click() { bufferMenuClick(5); }
    void N31Click() { bufferMenuClick(6); }
    void N32Click() { bufferMenuClick(7); }
    void N41Click() { bufferMenuClick(8); }
    void N42Click() { bufferMenuClick(9); }
    void N51Click() { bufferMenuClick(10); }

signals:
    // Any way to end the program (close command, "Выход"); the program entry ends it.
    void programEndRequested();
    // The tray balloon was asked to show `message` (as handed to the tray icon).
    void titleBalloonShown(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void buildTimers();
    void buildTray();
    void connectControls();
    void connectSound();
    void connectRecorder();
    // The spectrum draws only while PaintBox1 can be seen.
    void updateSpectrumShown();

    void connectPlayer();
    void connectLists();

    // The player's state shown in the controls (tform1state.cpp).
    void showState(const playback::PlayState& state);
    void showSelection(const playback::Selection& selection);
    void showSound(const playback::SoundSettings& sound);
    void showTitleText(const QString& text);
    void showFavourites();
    void showOwnStations();
    void hideToTray();

    // Start-up sequence, in order.
    void FormCreate();
    void checkForUpdateAtStartup();
    void fillThemes();
    void copyProxyText();
    void setNetPreBuffer();
    void resetControls();
    void createSpectrumPainter();
    void LoadIniFiles();
    void listOutputDevices();
    void restoreOutputDevice();
    void loadAacPlugin();
    void setPlaylistProcessing();
    // The output on the chosen device. False when the stored device failed: the message has
    // been shown and the start-up ends here.
    bool initAudio();
    void openSettingsFiles();
    void restoreSettings();
    void applyTheme();
    void loadFavourites();
    void showClockChoice();
    void createInitialStream();

    // Destroy step, in order.
    void applyAutostart();
    void writeSettings();
    void saveFavourites();
    void releaseAudio();

    ControlPage* m_control;
    SettingsPage* m_settings;
    EqualizerPage* m_equalizer;
    UpdatesPage* m_updates;
    MyStationsPage* m_myStations;
    ChatPage* m_chat;

    playback::Player* m_player;
    scheduler::Schedule* m_schedule;
    sound::Equalizer* m_presets = nullptr;
    sound::SpectrumView* m_spectrum = nullptr;
    std::unique_ptr<ListDialogs> m_listDialogs;
    lists::MyStations* m_ownStations;
    lists::Favourites* m_favourites;
    lists::TrackSearch* m_search;
    recording::Recorder* m_recorder = nullptr;
    // The output device index read at start-up: -1 none chosen. Kept apart from the list,
    // which cannot select a device that is gone.
    int m_storedDevice = -1;
    bool m_audioStartFailed = false;
    bool m_engineStarted = false;

    settings::IniFile m_config;
    settings::Hosts m_hosts;

    QPointer<QDialog> m_aboutBox;
    QPointer<QWidget> m_timerWindow;
    QPointer<QWidget> m_chatWindow;
    QPointer<TForm3> m_form3;
    TFormPlayer* m_videoPlayer = nullptr;
};
