// The spectrum painter on its off-screen frame, at the main window's size (121 x 69, columns
// shifted by (1, 1), highest column 68, bars 2 pixels wide): which pixels each frame paints,
// how tops and peaks fall, and the colour codes it paints with.

#include <QGuiApplication>
#include <QPalette>
#include <QTest>
#include <cmath>
#include <limits>

#include "sound/colourcode.h"
#include "sound/tspectrum.h"

using namespace sound;

namespace {

// The main window's frame size, and the cap on a column's height.
constexpr int kWidth = 121;
constexpr int kHeight = 69;
constexpr int kTopHeight = 68;
// Both colours differ from white and black, so column pixels, peak pixels and background pixels
// can be told apart by their exact RGB.
constexpr ColourCode kBackground = 0x00400000;  // dark blue
constexpr ColourCode kColumns = 0x0000FF00;     // green; peak lines stay white

// Sets up a painter with the main window's settings: the mode under test, a height cap of 68,
// green columns, a dark blue background and bars 2 pixels wide.
TSpectrum mainWindowPainter(int mode) {
    TSpectrum painter(kWidth, kHeight);
    painter.setMode(mode);
    painter.setHeight(kTopHeight);
    painter.setPen(kColumns);
    painter.setBackColor(kBackground);
    painter.setWidth(2);
    return painter;
}

// Every bin is zero except one; callers pass indices from 4 to 134.
TFFTData block(int index, float value) {
    TFFTData data{};
    data[std::size_t(index)] = value;
    return data;
}

// No frame target is given, so the tests read the result through frame(); the offsets (1, 1) shift
// every column one pixel right and one pixel down.
void draw(TSpectrum& painter, const TFFTData& data) {
    painter.Draw({}, data, 1, 1);
}

QRgb rgbOf(ColourCode code) {
    return colourOf(code).rgb();
}

// The rows of pixel column `x` in `colour`, top to bottom.
QList<int> rowsIn(const QImage& frame, int x, ColourCode colour) {
    QList<int> rows;
    for (int y = 0; y < frame.height(); ++y) {
        if (frame.pixel(x, y) == rgbOf(colour)) rows << y;
    }
    return rows;
}

QList<int> range(int first, int last) {
    QList<int> rows;
    for (int y = first; y <= last; ++y) rows << y;
    return rows;
}

// Checks every pixel against the exact background RGB.
bool onlyBackground(const QImage& frame) {
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.pixel(x, y) != rgbOf(kBackground)) return false;
    return true;
}

}  // namespace

class TestTSpectrum : public QObject {
    Q_OBJECT

private slots:
    void createdWithItsDefaults();
    void zerosGiveBackgroundAndOneFramePerDraw();
    void fullScaleTopAndPeakFall_data();
    void fullScaleTopAndPeakFall();
    void magnitudeToHeight_data();
    void magnitudeToHeight();
    void modeGeometry_data();
    void modeGeometry();
    void backgroundPicture();
    void colourCodes_data();
    void colourCodes();
    void systemColourFollowsThePalette();
};

void TestTSpectrum::createdWithItsDefaults() {
    const TSpectrum painter(kWidth, kHeight);
    QCOMPARE(painter.frame().size(), QSize(kWidth, kHeight));
    QCOMPARE(painter.BackColor(), kBlack);
    QCOMPARE(painter.Height(), 100);
    QCOMPARE(painter.Pen(), kWhite);
    QCOMPARE(painter.Peak(), kWhite);
    QCOMPARE(painter.Mode(), 0);
    QCOMPARE(painter.Res(), 1);
    QVERIFY(painter.FrameClear());
    QCOMPARE(painter.PeakFallOff(), 1);
    QCOMPARE(painter.LineFallOff(), 3);
    QCOMPARE(painter.Width(), 5);
    QVERIFY(painter.DrawPeak());
}

// Each Draw delivers one frame to the target, even when nothing has changed.
void TestTSpectrum::zerosGiveBackgroundAndOneFramePerDraw() {
    TSpectrum painter = mainWindowPainter(1);
    QList<QImage> shown;
    const TSpectrum::FrameTarget target = [&](const QImage& frame) { shown << frame; };
    for (int i = 0; i < 3; ++i) painter.Draw(target, TFFTData{}, 1, 1);

    QCOMPARE(shown.size(), 3);
    for (const QImage& frame : std::as_const(shown)) {
        QCOMPARE(frame.size(), QSize(kWidth, kHeight));
        QVERIFY(onlyBackground(frame));
    }
    for (int column = 0; column < TSpectrum::kColumns; ++column) {
        QCOMPARE(painter.top(column), 0);
        QCOMPARE(painter.peak(column), 0);
    }
}

void TestTSpectrum::fullScaleTopAndPeakFall_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("lines") << 0;
    QTest::newRow("bars") << 1;
}

void TestTSpectrum::fullScaleTopAndPeakFall() {
    QFETCH(int, mode);
    TSpectrum painter = mainWindowPainter(mode);

    // Bin 5 is column 0, since the column is the index minus 5; full scale is capped at 68.
    draw(painter, block(5, 1.0f));
    QCOMPARE(painter.top(0), kTopHeight);
    QCOMPARE(painter.peak(0), kTopHeight);
    QCOMPARE(painter.top(1), 0);
    // A bar stands on row 70, below the frame: 67 rows are seen, up to row 2. A line
    // leaves its end row out, and the peak dot on row 2 makes up for it.
    QCOMPARE(rowsIn(painter.frame(), 1, kColumns), range(2, 68));
    // Pixel column 0 lies left of the x offset, so it is never painted.
    QCOMPARE(rowsIn(painter.frame(), 0, kColumns), QList<int>());
    QCOMPARE(rowsIn(painter.frame(), 2, kColumns), mode == 1 ? range(2, 68) : QList<int>());
    QCOMPARE(rowsIn(painter.frame(), 3, kColumns), QList<int>());

    // In the next empty frame the top falls by 3 to 65 and the peak falls by 1 to 67. A bar
    // standing on row 70 then starts at row 5, and the white peak sits on row 70 - 67 = 3.
    draw(painter, TFFTData{});
    QCOMPARE(painter.top(0), 65);
    QCOMPARE(painter.peak(0), 67);
    if (mode == 1) {
        QCOMPARE(rowsIn(painter.frame(), 1, kColumns), range(5, 68));
        QCOMPARE(rowsIn(painter.frame(), 2, kWhite), QList<int>{3});
    } else {
        // In lines mode the peak dot uses the column colour and the line skips its end row, 5, so
        // the rows are 3 and then 6 to 68.
        QCOMPARE(rowsIn(painter.frame(), 1, kColumns), QList<int>{3} + range(6, 68));
    }

    // The top falls 3 pixels a frame and is gone after 23 frames, the peak 1 a frame and
    // gone after 68; both stay at 0.
    for (int frame = 2; frame <= 80; ++frame) {
        draw(painter, TFFTData{});
        QCOMPARE(painter.top(0), std::max(0, kTopHeight - 3 * frame));
        QCOMPARE(painter.peak(0), std::max(0, kTopHeight - frame));
        // At frame 23 the top is 0 but the peak is still at 45: bars show no green, while a line
        // keeps its one green peak dot.
        if (frame == 23)
            QVERIFY(rowsIn(painter.frame(), 1, kColumns).size() == (mode == 1 ? 0 : 1));
    }
    QVERIFY(onlyBackground(painter.frame()));
}

void TestTSpectrum::magnitudeToHeight_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("height");

    // The rows fit a height of the value times 500, truncated and capped at 68: 0.135 gives 67.5,
    // so 67, and 0.136 gives exactly 68.
    QTest::newRow("0.1") << 5 << 0.1f << 0 << 50;
    QTest::newRow("0.0019 truncates to 0") << 5 << 0.0019f << 0 << 0;
    QTest::newRow("0.135") << 7 << 0.135f << 2 << 67;
    QTest::newRow("0.136 reaches the top") << 7 << 0.136f << 2 << 68;
    QTest::newRow("capped") << 7 << 1.0f << 2 << 68;
    // Negative values count by their size, and NaN gives 0.
    QTest::newRow("negative by its size") << 9 << -0.1f << 4 << 50;
    QTest::newRow("negative capped") << 9 << -1.0f << 4 << 68;
    QTest::newRow("last column") << 133 << 0.1f << 128 << 50;
    QTest::newRow("huge") << 5 << 1e30f << 0 << 68;
    QTest::newRow("infinite") << 5 << std::numeric_limits<float>::infinity() << 0 << 68;
    QTest::newRow("not a number") << 5 << std::numeric_limits<float>::quiet_NaN() << 0 << 0;
    // Indices 0 to 4 and past 133 are never shown.
    QTest::newRow("index 4") << 4 << 1.0f << -1 << 0;
    QTest::newRow("index 134") << 134 << 1.0f << -1 << 0;
}

void TestTSpectrum::magnitudeToHeight() {
    QFETCH(int, index);
    QFETCH(float, value);
    QFETCH(int, column);
    QFETCH(int, height);

    // Twice: a steady value holds its top and peak where they are.
    TSpectrum painter = mainWindowPainter(1);
    draw(painter, block(index, value));
    draw(painter, block(index, value));
    for (int c = 0; c < TSpectrum::kColumns; ++c) {
        QCOMPARE(painter.top(c), c == column ? height : 0);
        QCOMPARE(painter.peak(c), c == column ? height : 0);
    }
    // In bars mode, column c starts at x = 1 + 3c, so only columns 0 to 39 fit in 121 pixels.
    // Because the bar stands below the frame, one pixel of its height is lost: height 50 shows 49
    // rows.
    if (column >= 0 && column < 40) {
        const int x = 1 + column * 3;
        QCOMPARE(rowsIn(painter.frame(), x, kColumns).size(), qsizetype(std::max(0, height - 1)));
    } else {
        // Columns beyond the frame, and indices outside 5 to 133, paint nothing, but their tops
        // and peaks are still checked above.
        QVERIFY(onlyBackground(painter.frame()));
    }
}

void TestTSpectrum::modeGeometry_data() {
    QTest::addColumn<int>("mode");
    // A pixel column x >= 1 is painted when (x - 1) % period < width; width 0: none.
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("width");

    QTest::newRow("0: a line per column, 120 seen") << 0 << 1 << 1;
    QTest::newRow("1: 2-pixel bars at 1, 4, 7 ..., 40 seen") << 1 << 3 << 2;
    QTest::newRow("2: background only") << 2 << 1 << 0;
    QTest::newRow("-1: background only") << -1 << 1 << 0;
}

void TestTSpectrum::modeGeometry() {
    QFETCH(int, mode);
    QFETCH(int, period);
    QFETCH(int, width);

    TSpectrum painter = mainWindowPainter(mode);
    TFFTData data{};
    // Every shown bin gets 0.1, which is height 50, so every column is the same height.
    for (int index = 5; index <= 133; ++index) data[std::size_t(index)] = 0.1f;
    draw(painter, data);

    for (int x = 0; x < kWidth; ++x) {
        // In bars mode, x = 4 gives (4 - 1) % 3 = 0, which is painted, while x = 3 gives 2, which
        // is not.
        const bool painted = x >= 1 && (x - 1) % period < width;
        // Height 50 on row 70: rows 20 to 68 (in mode 0 the peak dot tops the line).
        QCOMPARE(rowsIn(painter.frame(), x, kColumns), painted ? range(20, 68) : QList<int>());
        QCOMPARE(rowsIn(painter.frame(), x, kBackground),
                 painted ? range(0, 19) : range(0, kHeight - 1));
    }
    // Tops and peaks move whatever is drawn.
    QCOMPARE(painter.top(128), 50);
    QCOMPARE(painter.peak(128), 50);
}

void TestTSpectrum::backgroundPicture() {
    TSpectrum painter = mainWindowPainter(1);
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(QColor(200, 10, 10));
    // The picture replaces the plain fill, and the columns are still drawn over it.
    painter.SetBackGround(true, picture);
    draw(painter, block(5, 0.1f));
    QCOMPARE(painter.frame().pixel(60, 30), QColor(200, 10, 10).rgb());
    QCOMPARE(rowsIn(painter.frame(), 1, kColumns), range(20, 68));

    painter.SetBackGround(false, picture);
    draw(painter, TFFTData{});
    QCOMPARE(painter.frame().pixel(60, 30), rgbOf(kBackground));
}

// The low byte is red, then green, then blue. A top byte of FF makes the low byte a system-colour
// index taken from the palette, and indices with no palette role give black.
void TestTSpectrum::colourCodes_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("red") << 0x000000FF << QColor(255, 0, 0);
    QTest::newRow("blue") << 0x00FF0000 << QColor(0, 0, 255);
    QTest::newRow("light sky blue") << 0x00F0CAA6 << QColor(0xA6, 0xCA, 0xF0);
    QTest::newRow("top byte neither 0 nor FF") << 0x02123456 << QColor(0x56, 0x34, 0x12);
    QTest::newRow("system 4, menu")
        << int(0xFF000004u) << QGuiApplication::palette().color(QPalette::Window);
    QTest::newRow("system 21, darkest shadow")
        << int(0xFF000015u) << QGuiApplication::palette().color(QPalette::Shadow);
    QTest::newRow("system 15, button face")
        << int(0xFF00000Fu) << QGuiApplication::palette().color(QPalette::Button);
    QTest::newRow("system 25, none") << int(0xFF000019u) << QColor(Qt::black);
    QTest::newRow("system 200, none") << int(0xFF0000C8u) << QColor(Qt::black);
}

void TestTSpectrum::colourCodes() {
    QFETCH(int, code);
    QFETCH(QColor, colour);
    QCOMPARE(colourOf(code), colour);
    // The round trip is checked only for plain codes with a zero top byte, since a code such as
    // 0x02123456 maps to the same colour as 0x00123456.
    if (!isSystemColour(code) && (quint32(code) >> 24) == 0) QCOMPARE(codeOf(colour), code);
}

// The system colour is looked up when the frame is drawn, so a palette change made after
// setBackColor still shows up.
void TestTSpectrum::systemColourFollowsThePalette() {
    const QPalette original = QGuiApplication::palette();
    QPalette theme = original;
    theme.setColor(QPalette::Shadow, QColor(1, 2, 3));
    QGuiApplication::setPalette(theme);

    TSpectrum painter = mainWindowPainter(1);
    painter.setBackColor(systemColour(21));
    draw(painter, TFFTData{});
    const QRgb shown = painter.frame().pixel(60, 30);
    // The palette is restored before the compare, so a failing QCOMPARE, which returns at once,
    // does not leave the changed palette behind for later tests.
    QGuiApplication::setPalette(original);
    QCOMPARE(shown, QColor(1, 2, 3).rgb());
}

// QTEST_MAIN is used rather than the GUI-less form because the palette checks need a GUI
// application.
QTEST_MAIN(TestTSpectrum)
#include "tst_tspectrum.moc"
