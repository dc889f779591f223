#pragma once
// Page "Управление": title, mute picture, spectrum, clock, volume, the master channel list
// with the eighteen genre lists stacked over it, favourites, the button panel, and the hidden
// controls that hold the player's state for the other parts of the window.

#include <QWidget>

#include <array>

class PaintBox;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class TitleStrip;

class ControlPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGenreListCount = 18;

    explicit ControlPage(QWidget* parent = nullptr);

    TitleStrip* titleStrip;    // the band the title scrolls through; it has no layout
    QLabel* Label2;            // now-playing title, on titleStrip
    QToolButton* sImage1;      // mute picture
    PaintBox* PaintBox1;       // spectrum
    QToolButton* sSpeedButton1;  // search
    QLabel* sLabelFX1;         // clock
    QToolButton* sSpeedButton6;  // genre filter
    QSlider* sTrackBar1;       // volume
    QLabel* Label12;           // volume value
    QComboBox* sComboBox1;     // master channel list
    // sComboBox6 … sComboBox23, in genre menu order.
    std::array<QComboBox*, kGenreListCount> genreLists;
    QComboBox* sComboBox4;     // favourites
    QFrame* sPanel2;           // button panel
    QToolButton* sSpeedButton2;  // play / stop
    QToolButton* sSpeedButton3;  // record
    QToolButton* sSpeedButton5;  // remove favourite
    QToolButton* sSpeedButton4;  // add favourite
    QToolButton* sSpeedButton8;  // refresh output devices
    QPushButton* sButton11;    // video

    // Hidden: they carry state or stand behind the image buttons.
    QPushButton* sButton1;     // play flag (Tag) and caption
    QPushButton* sButton3;     // recording flag (Tag) and caption
    QToolButton* sSpeedButton7;  // mute flag (Tag)
    QLabel* Label1;            // current stream address
    QLabel* Label7;            // server prefix
    QLabel* Label14;           // current station name
    QComboBox* sComboBox26;    // titles written to the title lists this run
    QPushButton* sButton2;     // "В избранное"
    QPushButton* sButton4;     // "Удалить"
    QPushButton* sButton6;     // "Поиск"

protected:
    // Keys that the focused control leaves alone: Space plays or stops, Up and Down move the
    // volume (on the buttons too, whose Left and Right go from button to button).
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The title and its strip take the colour of the tab page they lie on.
    void matchTitleBackground();
    // Up or Down without modifiers: a step of the volume slider. False for other keys.
    bool stepVolume(const QKeyEvent* event);
};
