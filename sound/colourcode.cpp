#include "sound/colourcode.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <optional>

namespace sound {

namespace {

struct PaletteColour {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

constexpr std::optional<PaletteColour> shade(QPalette::ColorRole role,
                                             QPalette::ColorGroup group = QPalette::Active) {
    return PaletteColour{group, role};
}

// The desktop's counterpart of each system colour number, by what the colour is used for:
// faces of controls become Button, three-dimensional edges the light and shadow shades,
// captions and selections Highlight, menus and dialogs Window, edit fields Base, tooltips
// ToolTipBase. Number 25 has no meaning and is left out.
constexpr std::array<std::optional<PaletteColour>, 31> kSystemColours{{
    shade(QPalette::Midlight),                             // 0 scroll bar track
    shade(QPalette::Dark),                                 // 1 desktop
    shade(QPalette::Highlight),                            // 2 active caption
    shade(QPalette::Highlight, QPalette::Inactive),        // 3 inactive caption
    shade(QPalette::Window),                               // 4 menu
    shade(QPalette::Base),                                 // 5 window (edit field) background
    shade(QPalette::Shadow),                               // 6 window frame
    shade(QPalette::WindowText),                           // 7 menu text
    shade(QPalette::Text),                                 // 8 window text
    shade(QPalette::HighlightedText),                      // 9 caption text
    shade(QPalette::Button),                               // 10 active border
    shade(QPalette::Button, QPalette::Inactive),           // 11 inactive border
    shade(QPalette::Dark),                                 // 12 application workspace
    shade(QPalette::Highlight),                            // 13 selection
    shade(QPalette::HighlightedText),                      // 14 selected text
    shade(QPalette::Button),                               // 15 button face
    shade(QPalette::Dark),                                 // 16 button shadow
    shade(QPalette::Text, QPalette::Disabled),             // 17 grey (disabled) text
    shade(QPalette::ButtonText),                           // 18 button text
    shade(QPalette::HighlightedText, QPalette::Inactive),  // 19 inactive caption text
    shade(QPalette::Light),                                // 20 button highlight
    shade(QPalette::Shadow),                               // 21 darkest shadow
    shade(QPalette::Midlight),                             // 22 light edge
    shade(QPalette::ToolTipText),                          // 23 tooltip text
    shade(QPalette::ToolTipBase),                          // 24 tooltip background
    std::nullopt,                                          // 25
    shade(QPalette::Link),                                 // 26 hot-tracked item
    shade(QPalette::Highlight),                            // 27 active caption gradient
    shade(QPalette::Highlight, QPalette::Inactive),        // 28 inactive caption gradient
    shade(QPalette::Highlight),                            // 29 highlighted menu item
    shade(QPalette::Window),                               // 30 menu bar
}};

}  // namespace

QColor colourOf(ColourCode code, const QPalette& palette) {
    const quint32 bits = quint32(code);
    if (isSystemColour(code)) {
        const quint32 number = bits & 0xFF;
        if (number < kSystemColours.size() && kSystemColours[number])
            return palette.color(kSystemColours[number]->group, kSystemColours[number]->role);
        return QColor(Qt::black);
    }
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

QColor colourOf(ColourCode code) {
    return colourOf(code, QGuiApplication::palette());
}

ColourCode codeOf(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return ColourCode(rgb.blue() * 65536 + rgb.green() * 256 + rgb.red());
}

}  // namespace sound
