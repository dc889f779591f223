#pragma once
// The spectrum painter: one frame of columns with falling tops and slower-falling peak marks
// from one block of FFT magnitudes, drawn into an off-screen image and handed on in one piece.
//
// Geometry of a frame H pixels high, columns shifted by (X, Y): column i shows data index
// i * Res + 5 (indices 0 to 4, the lowest bins, are never shown), its height is the
// magnitude * 500 capped at Height, and it stands on row Y + H. Mode 0 draws a one-pixel
// line per column with a peak dot; mode 1 a bar Width pixels wide with a one-pixel gap and a
// peak line in the Peak colour; any other mode only keeps the tops and peaks moving.
// Lines cover their start pixel and not their end pixel, rectangles are half-open, pixels
// outside the frame are dropped: so the bottom row Y + H of a frame drawn at Y = 1 is never
// seen, and a bar of height h shows h - 1 pixels.
//
// Runs on the GUI thread only.

#include <QImage>
#include <array>
#include <functional>

#include "sound/colourcode.h"

namespace sound {

// One block of magnitudes as the engine delivers them (512 of them, plus one that stays 0).
using TFFTData = std::array<float, 513>;

class TSpectrum {
public:
    static constexpr int kColumns = 129;
    // Where a finished frame goes: the paint box on screen. Called once per frame.
    using FrameTarget = std::function<void(const QImage& frame)>;

    // Both images `width` x `height`; the other values as the table of defaults gives them.
    TSpectrum(int width, int height);

    // Draws one frame from `FFTData` (the painter's own copy) with the columns shifted by
    // (X, Y), then hands the whole frame to `dc` (nothing when it is empty).
    void Draw(const FrameTarget& dc, TFFTData FFTData, int X, int Y);
    // Turns the background picture on or off and draws `BkgCanvas` into it at (0, 0).
    void SetBackGround(bool Active, const QImage& BkgCanvas);

    // Properties. Height is the highest column and Width the bar width in mode 1, not the
    // image's size.
    ColourCode BackColor() const { return BkgColor; }
    void setBackColor(ColourCode colour) { BkgColor = colour; }
    int Height() const { return SpecHeight; }
    void setHeight(int height) { SpecHeight = height; }
    ColourCode Pen() const { return PenColor; }
    void setPen(ColourCode colour) { PenColor = colour; }
    ColourCode Peak() const { return PeakColor; }
    void setPeak(ColourCode colour) { PeakColor = colour; }
    int Mode() const { return DrawType; }
    void setMode(int mode) { DrawType = mode; }
    int Res() const { return DrawRes; }
    void setRes(int res) { DrawRes = res; }
    bool FrameClear() const { return FrmClear; }
    void setFrameClear(bool clear) { FrmClear = clear; }
    int PeakFallOff() const { return PeakFall; }
    void setPeakFallOff(int pixels) { PeakFall = pixels; }
    int LineFallOff() const { return LineFall; }
    void setLineFallOff(int pixels) { LineFall = pixels; }
    int Width() const { return ColWidth; }
    void setWidth(int pixels) { ColWidth = pixels; }
    bool DrawPeak() const { return ShowPeak; }
    void setDrawPeak(bool show) { ShowPeak = show; }

    // The last frame drawn, and each column's present top and peak heights.
    const QImage& frame() const { return VisBuff; }
    int top(int column) const { return FFTFallOff[std::size_t(column)]; }
    int peak(int column) const { return FFTPeacks[std::size_t(column)]; }

    // The frame filled with the background colour, without moving any column (the paint
    // box before the first frame).
    void clearFrame();

private:
    // Half-open rectangle [x1, x2) x [y1, y2), clipped to the frame.
    void fillRect(int x1, int y1, int x2, int y2, QRgb colour);
    // Lines from their start pixel up to, not including, their end pixel.
    void verticalLine(int x, int yFrom, int yTo, QRgb colour);
    void horizontalLine(int y, int xFrom, int xTo, QRgb colour);
    // The column height of one magnitude: truncated, capped at SpecHeight.
    int heightOf(float magnitude) const;

    QImage VisBuff;
    QImage BackBmp;
    ColourCode BkgColor = kBlack;
    int SpecHeight = 100;
    ColourCode PenColor = kWhite;
    ColourCode PeakColor = kWhite;
    int DrawType = 0;
    int DrawRes = 1;
    bool FrmClear = true;
    bool UseBkg = false;
    int PeakFall = 1;
    int LineFall = 3;
    int ColWidth = 5;
    bool ShowPeak = true;
    std::array<int, kColumns> FFTPeacks{};
    std::array<int, kColumns> FFTFallOff{};
};

}  // namespace sound
