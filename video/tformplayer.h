#pragma once
// The video player window "Видео": the black video panel on the left; on the right the
// channel list, "Играть" and "Стоп", the volume slider and the renderer list.

#include <QWidget>

class QComboBox;
class QFrame;
class QPushButton;
class QSlider;
class QTableWidget;
class QTimer;

class TFormPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TFormPlayer(QWidget* parent = nullptr);

    // Frees the video player's resources.
    void FormDestroy();

    // True when the channel list was fetched at start.
    bool VideoListLoaded = false;

    QFrame* Panel1;                 // video picture
    QTableWidget* ValueListEditor1;  // channels: name, address
    QPushButton* Button5;           // "Играть"
    QPushButton* Button7;           // "Стоп"
    QSlider* sTrackBar1;            // volume
    QComboBox* sComboBox1;          // renderer
    QTimer* Timer1;                 // keeps the screen saver away while video plays
};
