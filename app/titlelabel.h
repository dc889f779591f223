#pragma once
// The song title's label. It moves one pixel per tick across a strip that clips it, so on
// each tick Qt asks it for the one column that comes into view; a plain label lays out and
// shapes its whole text for every such request. This one keeps a picture of itself, made by
// the label's own painting, and copies the asked part from it. A label that is not opaque,
// or whose picture no longer matches it, paints as any label until the picture is made again.

#include <QLabel>
#include <QPixmap>

class TitleLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Whether the next paint comes from the picture.
    bool pictureCurrent() const;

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
};
