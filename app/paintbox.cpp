#include "app/paintbox.h"

#include <QMouseEvent>
#include <QPainter>

PaintBox::PaintBox(int width, int height, QWidget* parent)
    : QWidget(parent), m_frame(width, height, QImage::Format_RGB32) {
    setFixedSize(width, height);
    m_frame.fill(Qt::black);
}

void PaintBox::setFrame(const QImage& frame) {
    m_frame = frame;
    update();
}

void PaintBox::clear(const QColor& colour) {
    m_frame.fill(colour);
    update();
}

void PaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), m_frame);
}

void PaintBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(event);
}
