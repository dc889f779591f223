#pragma once
// The band the song title scrolls through. The title moves one pixel per tick, 28 times a
// second; through Qt each move is a repaint of the strip in the main window's backing store
// and a flush with a round trip to the X server, which cost the main page as much as the
// spectrum's hundred frames a second. On X the strip has a window of its own that Qt does not
// paint, and after each move it sends itself there whole, one PutImage request: its
// background with the title's picture over it. The title stays a label on the strip, where it
// is clicked, gives its tooltip and is read by a screen reader; it only no longer paints.
// Elsewhere, or when the title is not opaque and so has no picture, the strip is a plain
// widget and the title paints as a label.

#include <QImage>
#include <QWidget>
#include <memory>

class TitleLabel;
class X11Blit;

class TitleStrip : public QWidget {
    Q_OBJECT
public:
    explicit TitleStrip(QWidget* parent = nullptr);
    ~TitleStrip() override;

    // The title, a child of the strip.
    void setTitle(TitleLabel* title);
    // Whether the strip draws itself to its window (the title then does not paint).
    bool drawsItself() const { return m_blit != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void present();
    void compose();
    void paintThroughQt();

    TitleLabel* m_title = nullptr;
    QImage m_frame;
    QImage m_picture;  // the title's, as the frame's pixels
    qint64 m_pictureKey = 0;
    std::unique_ptr<X11Blit> m_blit;
    bool m_watchingWindow = false;
};
