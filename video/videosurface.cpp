/*
 * Paints the whole surface black on every paint event and reports each double-click through
 * doubleClicked.
 */
#include "video/videosurface.h"

#include <QMouseEvent>
#include <QPainter>

void VideoSurface::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(QRect(QPoint(0, 0), size()), Qt::black);
}

void VideoSurface::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit doubleClicked();
}
