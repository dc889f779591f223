#include "app/paintbox.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstring>

PaintBox::PaintBox(int width, int height, QWidget* parent)
    : QWidget(parent), m_frame(width, height, QImage::Format_RGB32) {
    setFixedSize(width, height);
    // The frame covers every pixel of the box: the page behind it need not be drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_frame.fill(Qt::black);
}

void PaintBox::setFrame(const QImage& frame) {
    if (frame.size() == m_frame.size() && frame.format() == m_frame.format()
        && frame.bytesPerLine() == m_frame.bytesPerLine()) {
        // Copied into the box's own image: sharing the painter's would make its next frame
        // detach, an allocation and a copy per frame.
        const auto bytes = std::size_t(m_frame.sizeInBytes());
        if (std::memcmp(m_frame.constBits(), frame.constBits(), bytes) == 0) return;
        std::memcpy(m_frame.bits(), frame.constBits(), bytes);
    } else {
        m_frame = frame.convertToFormat(QImage::Format_RGB32);
    }
    update();
}

void PaintBox::clear(const QColor& colour) {
    m_frame.fill(colour);
    update();
}

void PaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_frame.size() == size())
        painter.drawImage(0, 0, m_frame);
    else
        painter.drawImage(rect(), m_frame);
}

void PaintBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(event);
}
