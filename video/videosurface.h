#pragma once
// The native window that libmpv draws the picture into. It is a QWindow of its own, held by
// a window container, so that moving the picture between the player's panel and the full-
// screen window reparents the same native window: mpv keeps drawing into it and the channel
// plays on without being opened again. Black where mpv draws nothing.

#include <QRasterWindow>

class VideoSurface : public QRasterWindow {
    Q_OBJECT
public:
    VideoSurface() = default;

signals:
    // mpv leaves the mouse to this window (its input is off), so a double-click on the
    // picture arrives here.
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
