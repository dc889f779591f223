#pragma once
// A paint box: a plain area of fixed size that its owner draws into. The spectrum painter
// draws its frames here; until a frame is drawn the box shows its background.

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
