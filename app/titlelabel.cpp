/*
 * Keeps a pixmap of the label, made by rendering the label into it, and paints from that pixmap
 * while the text, size and pixel ratio still match. Otherwise it paints as a plain QLabel and,
 * when opaque, queues makePicture to run after that paint. changeEvent and setDrawnByStrip mark
 * the picture stale.
 */
#include "app/titlelabel.h"

#include <QPaintEvent>
#include <QPainter>

bool TitleLabel::pictureCurrent() const {
    return m_pictureValid && (autoFillBackground() || m_drawnByStrip) && m_pictureText == text()
        && m_picture.deviceIndependentSize() == QSizeF(size())
        && m_picture.devicePixelRatio() == devicePixelRatio();
}

const QPixmap& TitleLabel::picture() {
    makePicture();
    return m_picture;
}

void TitleLabel::setDrawnByStrip(bool drawnByStrip) {
    if (drawnByStrip == m_drawnByStrip)
        return;
    m_drawnByStrip = drawnByStrip;
    m_pictureValid = false;
    setAutoFillBackground(!drawnByStrip);
    setUpdatesEnabled(!drawnByStrip);
}

void TitleLabel::paintEvent(QPaintEvent* event) {
    if (m_makingPicture || !pictureCurrent()) {
        QLabel::paintEvent(event);
        // Made outside this paint: the picture is the label painting itself once more.
        if (!m_makingPicture && !m_pictureQueued && autoFillBackground()) {
            m_pictureQueued = true;
            QMetaObject::invokeMethod(this, &TitleLabel::makePicture, Qt::QueuedConnection);
        }
        return;
    }
    const qreal ratio = m_picture.devicePixelRatio();
    const QRect asked = event->rect();
    // The event rect is in logical pixels and the pixmap in device pixels. At ratio 2, an asked
    // rect at (3,0) of 1x20 copies a source rect at (6,0) of 2x40.
    const QRect source(QPoint(qRound(asked.x() * ratio), qRound(asked.y() * ratio)), asked.size() * ratio);
    QPainter painter(this);
    painter.drawPixmap(asked, m_picture, source);
}

void TitleLabel::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        m_pictureValid = false;
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

void TitleLabel::makePicture() {
    m_pictureQueued = false;
    if (pictureCurrent() || size().isEmpty())
        return;
    const qreal ratio = devicePixelRatio();
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    // A label drawn by its strip no longer fills its own background, so the fill is drawn here to
    // keep the picture opaque.
    if (m_drawnByStrip)
        QPainter(&picture).fillRect(rect(), palette().brush(backgroundRole()));
    // This flag makes the paintEvent that render() calls take QLabel's own path, rather than
    // copying the old picture or queueing another make.
    m_makingPicture = true;
    render(&picture);
    m_makingPicture = false;
    m_picture = picture;
    m_pictureText = text();
    m_pictureValid = true;
}
