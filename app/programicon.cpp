#include "app/programicon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <array>

namespace {

constexpr std::array kSizes{16, 22, 24, 32, 48, 64, 128, 256};

// Reads a size from the resources only when it is asked for, and keeps none: the window
// and the tray ask for their sizes once, and all eight held decoded (twice, for the window
// and for the tray) took 0.7 MB for as long as the program ran.
class ProgramIconEngine final : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const int want = std::max(size.width(), size.height());
        if (want <= 0) return {};
        // The nearest size that is not smaller, scaled down; never a larger picture than asked.
        const auto larger = std::find_if(kSizes.begin(), kSizes.end(), [want](int s) { return s >= want; });
        const int source = larger == kSizes.end() ? kSizes.back() : *larger;
        QPixmap picture(QStringLiteral(":/icons/%1.png").arg(source));
        if (source > want)
            picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            const QStyleOption option;
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int s : kSizes) sizes.append(QSize(s, s));
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min({size.width(), size.height(), kSizes.back()});
        return QSize(side, side);
    }

    QString key() const override { return QStringLiteral("zarlo-program-icon"); }
    QIconEngine* clone() const override { return new ProgramIconEngine; }
};

}  // namespace

QIcon programIcon() {
    // A static library's resources are registered by hand.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(registered);
    return QIcon(new ProgramIconEngine);
}
