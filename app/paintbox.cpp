#include "app/paintbox.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstring>

#include "app/x11blit.h"

PaintBox::PaintBox(int width, int height, QWidget* parent)
    : QWidget(parent), m_frame(width, height, QImage::Format_RGB32), m_blit(X11Blit::create()) {
    setFixedSize(width, height);
    // The frame covers every pixel of the box: the page behind it need not be drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_blit) {
        // A window of the box's own, which its frames go to; the page around it stays part
        // of the main window's.
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    m_frame.fill(Qt::black);
}

PaintBox::~PaintBox() = default;

QPaintEngine* PaintBox::paintEngine() const {
    // Painted through Qt, the box's painter is redirected to the backing store, which never
    // asks the box for an engine.
    return nullptr;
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
    present();
}

void PaintBox::clear(const QColor& colour) {
    m_frame.fill(colour);
    present();
}

void PaintBox::present() {
    if (m_blit && isVisible() && sendToWindow()) return;
    update();
}

bool PaintBox::sendToWindow() {
    if (m_frame.size() == size() && devicePixelRatioF() == 1.0 && m_blit->put(winId(), m_frame))
        return true;
    paintThroughQt();
    return false;
}

void PaintBox::paintThroughQt() {
    m_blit.reset();
    setAttribute(Qt::WA_PaintOnScreen, false);
}

void PaintBox::paintEvent(QPaintEvent*) {
    // On X this is the window's expose: the frame goes to it again.
    if (m_blit) {
        if (!sendToWindow()) update();
        return;
    }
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
