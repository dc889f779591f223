#pragma once
// A paint box: a plain area of fixed size that its owner draws into. The spectrum painter
// draws its frames here, a hundred a second; until a frame is drawn the box shows its
// background.
//
// The box keeps one image of its own for its whole life and paints it over its whole area,
// so a frame costs a copy of its pixels and a repaint of the box alone: nothing behind it is
// drawn, and a frame that looks like the one shown is not drawn again.

#include <QImage>
#include <QWidget>

class PaintBox : public QWidget {
    Q_OBJECT
public:
    PaintBox(int width, int height, QWidget* parent = nullptr);

    // The frame shown until the next one; an image of another size is scaled.
    void setFrame(const QImage& frame);
    const QImage& frame() const { return m_frame; }
    void clear(const QColor& colour);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage m_frame;
};
