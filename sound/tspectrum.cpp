#include "sound/tspectrum.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace sound {

namespace {

// Data indices 0 to 4 (below about 215 Hz at 44.1 kHz) are never shown.
constexpr int kFirstIndex = 5;
// Pixels per unit of magnitude: 0.136 reaches the top of a 68-pixel display.
constexpr double kPixelsPerUnit = 500.0;

}  // namespace

TSpectrum::TSpectrum(int width, int height)
    : VisBuff(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32),
      BackBmp(VisBuff.size(), QImage::Format_RGB32) {
    VisBuff.fill(Qt::black);
    BackBmp.fill(Qt::black);
}

void TSpectrum::Draw(const FrameTarget& dc, TFFTData FFTData, int X, int Y) {
    const int H = VisBuff.height();
    if (FrmClear) {
        clearFrame();
        if (UseBkg)
            std::memcpy(VisBuff.bits(), BackBmp.constBits(), std::size_t(VisBuff.sizeInBytes()));
    }
    // Colours are looked up once per frame: system colours follow the palette of the moment.
    const QRgb pen = colourOf(PenColor).rgb();
    const QRgb peakPen = colourOf(PeakColor).rgb();
    const int base = Y + H;

    for (int i = 0; i < kColumns; ++i) {
        // A resolution that reaches past the block shows silence there rather than memory
        // that is not part of it.
        const long long index = (long long)i * DrawRes + kFirstIndex;
        const float magnitude =
            index >= 0 && index < (long long)FFTData.size() ? FFTData[std::size_t(index)] : 0.f;
        const int y = heightOf(magnitude);

        int& peak = FFTPeacks[std::size_t(i)];
        int& top = FFTFallOff[std::size_t(i)];
        peak = y < peak ? peak - PeakFall : y;
        top = y < top ? top - LineFall : y;
        peak = std::max(peak, 0);
        top = std::max(top, 0);

        if (DrawType == 0) {
            verticalLine(X + i, base, base - top, pen);
            if (ShowPeak) fillRect(X + i, base - peak, X + i + 1, base - peak + 1, pen);
        } else if (DrawType == 1) {
            const int left = X + i * (ColWidth + 1);
            if (ShowPeak) horizontalLine(base - peak, left, left + ColWidth, peakPen);
            // Drawn after the peak line: where they meet, the bar covers it.
            fillRect(left, base - top, left + ColWidth, base, pen);
        }
    }
    if (dc) dc(VisBuff);
}

void TSpectrum::SetBackGround(bool Active, const QImage& BkgCanvas) {
    UseBkg = Active;
    QPainter painter(&BackBmp);
    painter.drawImage(0, 0, BkgCanvas);
}

void TSpectrum::clearFrame() {
    VisBuff.fill(colourOf(BkgColor).rgb());
}

int TSpectrum::heightOf(float magnitude) const {
    double scaled = std::fabs(double(magnitude)) * kPixelsPerUnit;
    if (std::isnan(scaled)) scaled = 0;
    // Compared before the conversion, which is undefined for values past the int range.
    if (scaled >= double(SpecHeight) + 1.0) return SpecHeight;
    return std::min(int(scaled), SpecHeight);
}

void TSpectrum::fillRect(int x1, int y1, int x2, int y2, QRgb colour) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, VisBuff.width());
    y2 = std::min(y2, VisBuff.height());
    if (x1 >= x2 || y1 >= y2) return;
    for (int y = y1; y < y2; ++y) {
        auto* row = reinterpret_cast<QRgb*>(VisBuff.scanLine(y));
        std::fill(row + x1, row + x2, colour);
    }
}

void TSpectrum::verticalLine(int x, int yFrom, int yTo, QRgb colour) {
    if (yFrom <= yTo)
        fillRect(x, yFrom, x + 1, yTo, colour);
    else
        fillRect(x, yTo + 1, x + 1, yFrom + 1, colour);
}

void TSpectrum::horizontalLine(int y, int xFrom, int xTo, QRgb colour) {
    if (xFrom <= xTo)
        fillRect(xFrom, y, xTo, y + 1, colour);
    else
        fillRect(xTo + 1, y, xFrom + 1, y + 1, colour);
}

}  // namespace sound
