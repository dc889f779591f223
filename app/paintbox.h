#pragma once
// A paint box: a plain area of fixed size that its owner draws into. The spectrum painter
// draws its frames here, a hundred a second; until a frame is drawn the box shows its
// background.
//
// The box keeps one image of its own for its whole life, and a frame that looks like the one
// shown is not drawn again. On X the box has a window of its own and sends each frame
// straight to it; elsewhere (or when that window's pixels are laid out otherwise) a frame is
// a repaint of the box alone, with nothing behind it drawn.

#include <QImage>
#include <QWidget>
#include <memory>

class X11Blit;

class PaintBox : public QWidget {
    Q_OBJECT
public:
    PaintBox(int width, int height, QWidget* parent = nullptr);
    ~PaintBox() override;

    // The frame shown until the next one; an image of another size is scaled.
    void setFrame(const QImage& frame);
    const QImage& frame() const { return m_frame; }
    void clear(const QColor& colour);

    // None of its own: on X the box sends its frames to its window itself; otherwise its
    // painter is redirected to Qt's backing store.
    QPaintEngine* paintEngine() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void present();
    bool sendToWindow();
    void paintThroughQt();

    QImage m_frame;
    std::unique_ptr<X11Blit> m_blit;
};
