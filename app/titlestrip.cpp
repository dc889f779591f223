#include "app/titlestrip.h"

#include <QEvent>
#include <QPixmap>
#include <QWindow>
#include <algorithm>

#include "app/titlelabel.h"
#include "app/x11blit.h"

TitleStrip::TitleStrip(QWidget* parent) : QWidget(parent), m_blit(X11Blit::create()) {
    if (m_blit) {
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_NoSystemBackground);
        // Qt neither paints the strip nor sends the main window's pixels over its window;
        // the title's moves cost Qt no repaint either.
        setUpdatesEnabled(false);
    }
}

TitleStrip::~TitleStrip() = default;

void TitleStrip::setTitle(TitleLabel* title) {
    m_title = title;
    // Only an opaque title's picture covers what the title covers.
    if (!m_blit || !m_title->autoFillBackground()) {
        paintThroughQt();
        return;
    }
    m_title->setDrawnByStrip(true);
    m_title->installEventFilter(this);
}

bool TitleStrip::eventFilter(QObject* watched, QEvent* event) {
    // The title moves on every tick of its clock while it can be seen, so a change of its
    // text, font or colours is sent with the next move.
    const bool titleMoved = watched == m_title && (event->type() == QEvent::Move || event->type() == QEvent::Resize);
    // The X server lost what the window showed: it was covered, grew or was mapped again.
    const bool exposed = watched == windowHandle() && event->type() == QEvent::Expose;
    if (titleMoved || exposed)
        present();
    return QWidget::eventFilter(watched, event);
}

void TitleStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_blit && !m_watchingWindow && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_watchingWindow = true;
    }
}

void TitleStrip::present() {
    if (!m_blit || !m_title || !isVisible())
        return;
    if (devicePixelRatioF() != 1.0) {
        paintThroughQt();
        return;
    }
    compose();
    if (!m_blit->put(winId(), m_frame))
        paintThroughQt();
}

void TitleStrip::compose() {
    if (m_frame.size() != size())
        m_frame = QImage(size(), QImage::Format_RGB32);
    // Pixels are copied by hand: a painter's set-up alone costs more than the copy, 28 times
    // a second. The strip's background is one colour, that of the page behind it.
    const QRgb background = palette().color(backgroundRole()).rgb();
    const QPixmap& pixmap = m_title->picture();
    if (pixmap.cacheKey() != m_pictureKey) {
        m_picture = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
        m_pictureKey = pixmap.cacheKey();
    }
    const bool titleShown = m_title->isVisibleTo(this) && !m_title->size().isEmpty();
    const QRect title = titleShown ? QRect(m_title->pos(), m_picture.size()) & m_frame.rect() : QRect();
    for (int y = 0; y < m_frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_frame.scanLine(y));
        if (y < title.top() || y > title.bottom()) {
            std::fill_n(row, m_frame.width(), background);
            continue;
        }
        const auto* source = reinterpret_cast<const QRgb*>(m_picture.constScanLine(y - m_title->y()));
        std::fill_n(row, title.left(), background);
        std::copy_n(source + (title.left() - m_title->x()), title.width(), row + title.left());
        std::fill_n(row + title.right() + 1, m_frame.width() - title.right() - 1, background);
    }
}

void TitleStrip::paintThroughQt() {
    m_blit.reset();
    setAttribute(Qt::WA_NoSystemBackground, false);
    if (m_title) {
        m_title->removeEventFilter(this);
        m_title->setDrawnByStrip(false);
    }
    setUpdatesEnabled(true);
    update();
}
