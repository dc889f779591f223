#pragma once
// The full-screen video window "FullScreen": a borderless black window that covers the
// screen; the video player moves its picture into it while it is shown. A double-click (or
// Escape) closes it, and the picture goes back to the player.

#include <QWidget>

class TVideoWindow : public QWidget {
    Q_OBJECT
public:
    explicit TVideoWindow(QWidget* parent = nullptr);

    void FormDestroy();

public slots:
    void FormShow();
    void FormDblClick();
    void FormClose();

signals:
    // The window has been shown and wants the picture; it has been closed and gives it back.
    void pictureWanted();
    void pictureReleased();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
