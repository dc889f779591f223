// The spectrum's paint box on a real X server of its own (Xvfb, started by the test). At depth
// 24 the box sends its frames straight to its own X window; at depth 16
// (ZARLO_TEST_X_DEPTH=16) that window's pixels are laid out otherwise and the box paints
// through Qt instead. Either way the screen shows the latest frame, also once the box is
// uncovered or its window shown again after frames arrived while it was hidden.

#include <QApplication>
#include <QScreen>
#include <QtTest>

#include "app/paintbox.h"
#include "fixtures/xservertest.h"

namespace {

constexpr int kWidth = 121;
constexpr int kHeight = 69;

int displayDepth() {
    return qEnvironmentVariableIntValue("ZARLO_TEST_X_DEPTH") == 16 ? 16 : 24;
}

// Blocks of colours that every depth shows exactly: each channel is 0 or 255.
QImage pattern(int shift) {
    static constexpr QRgb kColours[] = {0xff000000, 0xffff0000, 0xff00ff00, 0xff0000ff,
                                        0xffffffff, 0xffffff00, 0xff00ffff, 0xffff00ff};
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, kColours[(x / 7 + y / 5 + shift) % 8]);
    }
    return image;
}

// What the X server shows where the box is.
QImage onScreen(QWidget* box) {
    const QPoint origin = box->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), kWidth, kHeight)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

struct Window {
    QWidget widget;
    PaintBox* box = new PaintBox(kWidth, kHeight, &widget);
    Window() {
        widget.setGeometry(100, 100, 300, 200);
        box->move(20, 30);
    }
};

}  // namespace

class TestPaintBox : public QObject {
    Q_OBJECT
private slots:
    void framesReachTheScreen();
    void latestFrameShownWhenUncovered();
};

void TestPaintBox::framesReachTheScreen() {
    Window window;
    window.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    for (int shift : {0, 3, 5}) {
        const QImage frame = pattern(shift);
        window.box->setFrame(frame);
        QTRY_COMPARE(onScreen(window.box), frame);
    }
    window.box->clear(Qt::red);
    QImage red(kWidth, kHeight, QImage::Format_RGB32);
    red.fill(Qt::red);
    QTRY_COMPARE(onScreen(window.box), red);
    // Straight to the window where its pixels are the image's, through Qt where they are not.
    QCOMPARE(window.box->testAttribute(Qt::WA_PaintOnScreen), displayDepth() == 24);
}

void TestPaintBox::latestFrameShownWhenUncovered() {
    Window window;
    window.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    window.box->setFrame(pattern(0));
    QTRY_COMPARE(onScreen(window.box), pattern(0));

    // A window over the box while a frame arrives: the server keeps none of the box's pixels
    // under it, so the box must draw its frame again when uncovered.
    QWidget cover(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover.setAutoFillBackground(true);
    cover.setPalette(QPalette(Qt::green));
    cover.setGeometry(QRect(window.box->mapToGlobal(QPoint(-10, -10)), QSize(kWidth + 20, kHeight + 20)));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    window.box->setFrame(pattern(4));
    cover.hide();
    QTRY_COMPARE(onScreen(window.box), pattern(4));

    // Frames that arrive while the window is hidden (in the tray) show when it is shown again.
    window.widget.hide();
    window.box->setFrame(pattern(6));
    window.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    QTRY_COMPARE(onScreen(window.box), pattern(6));
}

int main(int argc, char* argv[]) {
    return fixtures::execOnXServer<TestPaintBox>(argc, argv, displayDepth());
}

#include "tst_paintbox.moc"
