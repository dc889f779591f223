/*
 * Paints each picture of the shared list by hand onto a transparent 25-pixel square. buttonPixmap
 * creates the pixmap, turns on antialiasing and passes the painter to draw, which chooses the
 * shapes by index in one switch; buttonImage wraps that pixmap in an icon. The speaker, the badged
 * star and the lettered disc are shared between pictures. An index with no case, such as 7 or 19,
 * falls to default and leaves the square empty.
 */
#include "app/buttonimages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace {

constexpr double kSize = kButtonImageSize;

void speaker(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    // The speaker body sits on the left, x 3 to 13, leaving room on the right for the waves or the
    // cross.
    p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(8, 9), QPointF(13, 4), QPointF(13, 21),
                             QPointF(8, 16), QPointF(3, 16)}));
}

void star(QPainter& p, const QColor& fill) {
    QPolygonF shape;
    // Ten corners alternate between radius 10 and 4.2, 36 degrees apart, starting straight up
    // because y grows downward: corner 0 lies at (11, 2), corner 2 at about (20.5, 8.9).
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 10.0 : 4.2;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        shape << QPointF(11 + radius * std::cos(angle), 12 + radius * std::sin(angle));
    }
    p.setPen(QPen(QColor(150, 110, 0), 1));
    p.setBrush(fill);
    p.drawPolygon(shape);
}

void badge(QPainter& p, bool plus) {
    p.setPen(QPen(plus ? QColor(0, 140, 0) : QColor(200, 0, 0), 3));
    // The minus spans x 15 to 23 at y 20, at the star's lower right; the plus adds x 19 from y 16
    // to 24, still inside the square.
    p.drawLine(QPointF(15, 20), QPointF(23, 20));
    if (plus)
        p.drawLine(QPointF(19, 16), QPointF(19, 24));
}

// A coloured disc with a white letter, filling a square of `size` pixels.
void letterDisc(QPainter& p, double size, int letterPixels, const QColor& colour,
                const QString& letter) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Inset by 2 pixels: on a 25-pixel square the disc spans 2 to 23, a 21-pixel circle with a
    // margin on every side.
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    QFont font = p.font();
    font.setPixelSize(letterPixels);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, letter);
}

// Search services: a disc with the service's initial.
void serviceDisc(QPainter& p, const QColor& colour, const QString& letter) {
    letterDisc(p, kSize, 14, colour, letter);
}

void draw(QPainter& p, int index) {
    switch (index) {
    case 0:  // play
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 150, 40));
        p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(21, 12.5), QPointF(6, 22)}));
        break;
    case 1:  // playing: pause sign
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 80, 170));
        p.drawRect(QRectF(6, 4, 5, 17));
        p.drawRect(QRectF(14, 4, 5, 17));
        break;
    case 2:  // recording
    case 3:  // record idle
        p.setPen(QPen(QColor(70, 70, 70), 1));
        // Cases 2 and 3 draw one outlined circle; only the fill tells recording (red) from idle
        // (grey).
        p.setBrush(index == 2 ? QColor(220, 20, 20) : QColor(160, 160, 160));
        p.drawEllipse(QRectF(4, 4, 17, 17));
        break;
    case 4:  // search
        p.setPen(QPen(QColor(50, 50, 50), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 13, 13));
        p.drawLine(QPointF(14, 14), QPointF(22, 22));
        break;
    case 5:
        star(p, QColor(250, 200, 30));
        badge(p, true);
        break;
    case 6:
        star(p, QColor(250, 200, 30));
        badge(p, false);
        break;
    case 8:  // restore window
        p.setPen(QPen(QColor(40, 70, 140), 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 5, 19, 15));
        p.fillRect(QRectF(3, 5, 19, 4), QColor(40, 70, 140));
        break;
    case 9:  // information
        serviceDisc(p, QColor(30, 100, 200), QStringLiteral("i"));
        break;
    case 10:  // exit
        p.setPen(QPen(QColor(200, 30, 30), 3));
        p.drawLine(QPointF(5, 5), QPointF(20, 20));
        p.drawLine(QPointF(20, 5), QPointF(5, 20));
        break;
    case 11: serviceDisc(p, QColor(0, 95, 249), QStringLiteral("@")); break;
    case 12: serviceDisc(p, QColor(252, 63, 29), QStringLiteral("Я")); break;
    case 13: serviceDisc(p, QColor(66, 133, 244), QStringLiteral("G")); break;
    case 14: serviceDisc(p, QColor(230, 33, 23), QStringLiteral("▶")); break;
    case 15: serviceDisc(p, QColor(70, 128, 194), QStringLiteral("B")); break;
    case 16: serviceDisc(p, QColor(130, 60, 170), QStringLiteral("O")); break;
    case 17: serviceDisc(p, QColor(0, 150, 136), QStringLiteral("A")); break;
    case 18: serviceDisc(p, QColor(255, 140, 0), QStringLiteral("M")); break;
    case 24: serviceDisc(p, QColor(120, 160, 40), QStringLiteral("Z")); break;
    case 26: serviceDisc(p, QColor(200, 40, 90), QStringLiteral("З")); break;
    case 20:  // genre menu: a list
        p.setPen(QPen(QColor(60, 60, 60), 3));
        for (int y : {6, 12, 18})
            p.drawLine(QPointF(4, y), QPointF(21, y));
        break;
    case 21:  // sound off
        speaker(p);
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawLine(QPointF(15, 8), QPointF(22, 17));
        p.drawLine(QPointF(22, 8), QPointF(15, 17));
        break;
    case 22:  // sound on
        speaker(p);
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.setBrush(Qt::NoBrush);
        // Qt measures arc angles in sixteenths of a degree, counterclockwise from three o'clock,
        // so both arcs run from -60 to +60 degrees: two waves opening to the right of the speaker.
        p.drawArc(QRectF(10, 7, 8, 11), -60 * 16, 120 * 16);
        p.drawArc(QRectF(10, 3, 13, 19), -60 * 16, 120 * 16);
        break;
    case 23: {  // refresh
        p.setPen(QPen(QColor(30, 130, 60), 3));
        p.setBrush(Qt::NoBrush);
        // A 280-degree arc from 30 degrees ends at 310, leaving a gap on the right from -50 to 30
        // degrees; the arrowhead below sits at its upper end.
        p.drawArc(QRectF(4, 4, 17, 17), 30 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 130, 60));
        p.drawPolygon(QPolygonF({QPointF(15, 2), QPointF(23, 5), QPointF(17, 10)}));
        break;
    }
    case 25: {  // chat: a speech bubble
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(2, 3, 21, 14), 4, 4);
        bubble.addPolygon(QPolygonF({QPointF(6, 16), QPointF(6, 22), QPointF(12, 16)}));
        p.setPen(QPen(QColor(40, 90, 160), 1));
        p.setBrush(QColor(120, 170, 230));
        // The tail overlaps the bubble's bottom edge between y 16 and 17; simplified() merges both
        // shapes into one outline, so the pen draws no line between them.
        p.drawPath(bubble.simplified());
        break;
    }
    default:
        break;
    }
}

}  // namespace

QPixmap buttonPixmap(int index) {
    QPixmap pixmap(kButtonImageSize, kButtonImageSize);
    // A new QPixmap holds undefined contents; the transparent fill is what an index without a
    // picture returns.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, index);
    return pixmap;
}

QIcon buttonImage(int index) {
    return QIcon(buttonPixmap(index));
}
