#pragma once
// The main window: six pages, the tray icon and its menu, the pop-up menus and the timers.
// The window only composes: each page is its own class; this class wires the connections in
// one place (tform1.cpp), runs the start-up (tform1startup.cpp), the genre lists and the
// address composition (tform1genres.cpp) and the destroy step (tform1shutdown.cpp).

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "app/settings/hosts.h"
#include "app/settings/inifile.h"
#include "stations/catalog.h"

class ChatPage;
class ControlPage;
class EqualizerPage;
class MyStationsPage;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class SettingsPage;
class UpdatesPage;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds the window and runs the start-up (FormCreate).
    explicit TForm1(QWidget* parent = nullptr);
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

    const settings::Hosts& hosts() const { return m_hosts; }
    // The master list's text: the chosen channel's name, or the text it shows while nothing
    // is chosen.
    QString channelListText() const;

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
    void sButton15Click();  // update window
    // Genres: the filter menu, "ВСЕ СТАНЦИИ", one genre list shown, a choice in a genre list.
    void sSpeedButton6Click();
    void N2Click();
    void showGenre(int genre);
    void genreListChange(int genre);
    // Controls whose change actions belong to the shell.
    void sCheckBox5Click();
    void sTrackBar1Change();
    void sTrackBar14Change();
    void sTrackBar2Change();
    void sComboBox3Select();
    void Timer1Timer();
    void Timer2Timer();

signals:
    // Any way to end the program (close command, "Выход"); the program entry ends it.
    void programEndRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Spectrum settings kept until the painter takes them over: colours in the stored colour
    // code (blue * 65536 + green * 256 + red, or 0xFF0000nn for system colour nn).
    struct SpectrumSettings {
        int background = 0;
        int columns = 0;
        int style = 0;
    };

    void buildMenus();
    void buildTimers();
    void buildTray();
    void connectControls();

    void buildAddress(stations::Quality quality);
    void selectAndPlay(const QString& name, int masterIndex);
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
    void initAudio();
    void openSettingsFiles();
    void restoreSettings();
    void applyTheme();
    void loadFavourites();
    void showClockChoice();
    void composeInitialAddress();
    void createInitialStream();
    // Selecting a channel, after the lists are set.
    void startSelectedChannel();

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

    settings::IniFile m_config;
    settings::Hosts m_hosts;
    SpectrumSettings m_spectrum;

    QPointer<QDialog> m_aboutBox;
    QPointer<QWidget> m_timerWindow;
    QPointer<QWidget> m_chatWindow;
};
