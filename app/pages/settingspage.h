#pragma once
// Page "Настройки": transparency, recording settings, server, theme, proxy, output device,
// spectrum colours, start-up options, stream quality, buffer menu and the timer button.

#include <QWidget>

class DirectoryEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    QSlider* sTrackBar2;       // transparency
    QSlider* sTrackBar14;      // cut pause
    QLabel* Label5;            // cut pause value
    QComboBox* sComboBox2;     // stream server
    QComboBox* sComboBox3;     // theme
    DirectoryEdit* sDirectoryEdit1;  // recording folder
    QComboBox* sComboBox24;    // recording quality
    QLineEdit* ed_ProxyServer;
    QCheckBox* sCheckBox2;     // proxy on
    QComboBox* sComboBox25;    // output device
    QPushButton* sButton7;     // spectrum background colour
    QPushButton* sButton8;     // spectrum column colour
    QCheckBox* sCheckBox3;     // start in the tray
    QCheckBox* sCheckBox1;     // autoplay
    QCheckBox* sCheckBox4;     // title balloon
    QCheckBox* sCheckBox6;     // autostart
    QCheckBox* sCheckBox5;     // clock
    QRadioButton* sRadioButton2;  // 22K
    QRadioButton* sRadioButton1;  // 128K
    QPushButton* sButton14;    // buffer menu
    QPushButton* sButton10;    // timer window
    QMenu* PopupMenu4;         // playback buffer lengths
};
