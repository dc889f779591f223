#pragma once
// The colour code the settings store for the spectrum: an ordinary colour is
// blue * 65536 + green * 256 + red (0x00BBGGRR); a code whose top byte is FF names a system
// colour by the number in its low byte (0xFF000004 is the menu background). System colours
// follow the desktop: they are looked up in the application's palette, so a theme change
// shows on the next frame.

#include <QColor>
#include <QtGlobal>

class QPalette;

namespace sound {

// Stored as a signed decimal: -16777212 is 0xFF000004.
using ColourCode = qint32;

inline constexpr ColourCode kWhite = 0x00FFFFFF;
inline constexpr ColourCode kBlack = 0;

constexpr ColourCode systemColour(int number) {
    return ColourCode(0xFF000000u | quint32(number & 0xFF));
}
constexpr bool isSystemColour(ColourCode code) {
    return (quint32(code) >> 24) == 0xFF;
}

// The colour a code shows in `palette`. An ordinary code takes its low three bytes (the top
// byte of codes that are neither ordinary nor system is ignored); a system colour number
// that the desktop has no counterpart for is black.
QColor colourOf(ColourCode code, const QPalette& palette);
// The same in the application's palette.
QColor colourOf(ColourCode code);

// The ordinary code of a colour (alpha dropped).
ColourCode codeOf(const QColor& colour);

}  // namespace sound
