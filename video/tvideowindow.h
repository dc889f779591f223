#pragma once
// The full-screen video window "FullScreen": a borderless black window into which the video
// player moves its picture.

#include <QWidget>

class TVideoWindow : public QWidget {
    Q_OBJECT
public:
    explicit TVideoWindow(QWidget* parent = nullptr);

    void FormDestroy();
};
