#include "video/tvideowindow.h"

TVideoWindow::TVideoWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("VideoWindow"));
    setWindowTitle(QStringLiteral("FullScreen"));
    setAccessibleName(QStringLiteral("FullScreen"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
}

void TVideoWindow::FormDestroy() {}
