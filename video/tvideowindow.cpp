#include "video/tvideowindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

TVideoWindow::TVideoWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("VideoWindow"));
    setWindowTitle(QStringLiteral("FullScreen"));
    setAccessibleName(QStringLiteral("FullScreen"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    // The picture, while it is here, fills the window.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void TVideoWindow::FormDestroy() {}

void TVideoWindow::FormShow() {
    // Borderless from its creation; covering the whole screen is the window system's full
    // screen state here. The screen's geometry as well, for a session without a window
    // manager to apply that state.
    if (screen()) setGeometry(screen()->geometry());
    setWindowState(windowState() | Qt::WindowFullScreen);
    emit pictureWanted();
}

void TVideoWindow::FormDblClick() {
    close();
}

void TVideoWindow::FormClose() {
    emit pictureReleased();
}

void TVideoWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TVideoWindow::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TVideoWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    FormDblClick();
}

void TVideoWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}
