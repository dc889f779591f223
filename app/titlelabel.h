#pragma once
// The song title's label. It moves one pixel per tick across a strip that clips it, so on
// each tick Qt asks it for the one column that comes into view; a plain label lays out and
// shapes its whole text for every such request. This one keeps a picture of itself, made by
// the label's own painting, and copies the asked part from it. A label that is not opaque,
// or whose picture no longer matches it, paints as any label until the picture is made again.
// On X its strip draws the picture instead (TitleStrip).

#include <QLabel>
#include <QPixmap>

class TitleLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Whether the picture matches the label: the next paint comes from it.
    bool pictureCurrent() const;
    // The picture, made now if it is not current.
    const QPixmap& picture();

    // Hands the label's drawing to its strip (TitleStrip), which draws the picture: the label
    // no longer paints, nor fills its background, which its picture keeps. An opaque label
    // would have Qt shift the pixels under it in the main window's backing store on each
    // move and send them over the strip's drawing. False gives the label its painting back.
    void setDrawnByStrip(bool drawnByStrip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void makePicture();

    QPixmap m_picture;
    QString m_pictureText;  // the text the picture shows
    bool m_pictureValid = false;
    bool m_makingPicture = false;
    bool m_pictureQueued = false;
    bool m_drawnByStrip = false;
};
