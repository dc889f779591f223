/*
 * Derives whole application palettes from a fixed table of themes, each only a face colour, an
 * accent colour and a dark flag. palette looks a theme up by its exact name and falls back to the
 * first entry, which is also designedTheme. apply makes the Fusion style active before setting
 * that palette on the whole application.
 */
#include "app/themes.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <array>

namespace themes {
namespace {

struct Theme {
    const char* name;
    QRgb window;     // window and button face
    QRgb highlight;  // selection and accents
    bool dark;       // light text on a dark face
};

// The order is part of the stored settings, since a stored theme index counts into it: entries
// added at the end keep old indexes valid, while reordering changes what they mean.
constexpr std::array<Theme, 35> kThemes{{
    {"Acryl", 0xe6ecf2, 0x3d7ebf, false},
    {"Afterburner", 0x2b2b2b, 0xe0581d, true},
    {"AlterMetro", 0xf2f2f2, 0x2d89ef, false},
    {"Aluminium", 0xd4d6d8, 0x5d7ea3, false},
    {"Android OS", 0x262b30, 0x33b5e5, true},
    {"Black Box", 0x1c1c1c, 0x7a7a7a, true},
    {"BlueIce", 0xdcebf7, 0x4a90d9, false},
    {"BluePlastic", 0xc8daf0, 0x2a5da8, false},
    {"Cappuccino", 0xe3d5c3, 0x8b5a2b, false},
    {"Cold", 0xdfe6ea, 0x53778c, false},
    {"DarkGlass", 0x30343a, 0x5fa8d3, true},
    {"DarkMetro", 0x252526, 0x007acc, true},
    {"Deep", 0x1f2a38, 0x3f7cac, true},
    {"DeepPurple", 0x2c1f3d, 0x9a5fd0, true},
    {"Desert", 0xeadcb9, 0xb07d3a, false},
    {"Elegant", 0xeeeeee, 0x5a5a7a, false},
    {"Emerald", 0xd9efe3, 0x1f9d55, false},
    {"FalloutStyle", 0x1e2418, 0x7fbf3f, true},
    {"Golden", 0xf1e3b3, 0xb8860b, false},
    {"HeroesStyle", 0x4a3b28, 0xd4a84f, true},
    {"iOS4", 0xf4f4f4, 0x3478f6, false},
    {"KaraKum", 0xd8c8a0, 0x9c6b30, false},
    {"Light Board", 0xfafafa, 0x6d9eeb, false},
    {"Lucky", 0xe4f2d6, 0x4c9a2a, false},
    {"MacOS", 0xececec, 0x3b99fc, false},
    {"Matrix", 0x0a0f0a, 0x1fd11f, true},
    {"Nautilus", 0xd6e4ec, 0x2f6f8f, false},
    {"NeonNight", 0x14141f, 0xff2fa8, true},
    {"UnderWater", 0x1d3b4f, 0x3cc1c8, true},
    {"Winter2003", 0xe8eef7, 0x316ac5, false},
    {"Wood", 0xc9a678, 0x6b4226, false},
    {"WOT", 0x2a2a26, 0xc8a04a, true},
    {"Windows 8", 0xf0f0f0, 0x1979ca, false},
    {"WLM", 0xdde8f4, 0x3b73b9, false},
    {"Windows 10", 0xf3f3f3, 0x0078d7, false},
}};

const Theme* find(const QString& name) {
    for (const Theme& theme : kThemes) {
        // The match is exact and case-sensitive, so "acryl" finds nothing and palette() then uses
        // the first entry.
        if (name == QLatin1String(theme.name))
            return &theme;
    }
    return nullptr;
}

}  // namespace

QStringList names() {
    QStringList list;
    for (const Theme& theme : kThemes)
        list << QString::fromUtf8(theme.name);
    return list;
}

QString designedTheme() {
    return QString::fromUtf8(kThemes.front().name);
}

QPalette palette(const QString& name) {
    const Theme* theme = find(name);
    if (!theme)
        theme = &kThemes.front();
    // A QColor built from a QRgb ignores its alpha byte, so the table's 0xRRGGBB values give
    // opaque colours.
    const QColor face(theme->window);
    const QColor accent(theme->highlight);
    const QColor text = theme->dark ? QColor(235, 235, 235) : QColor(20, 20, 20);
    // Edit fields are a shade off the face. For face 0x2b2b2b, darker(130) divides the value 43 by
    // 1.3, which gives about 0x212121.
    const QColor base = theme->dark ? face.darker(130) : face.lighter(112);
    // A palette built from the face colour fills every role not set below, such as the bevel
    // shades, from that one colour.
    QPalette p(face);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, theme->dark ? base.lighter(115) : base.darker(104));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, theme->dark ? QColor(150, 150, 150) : QColor(110, 110, 110));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, theme->dark ? accent.lighter(140) : accent);
    // These three calls set only the Disabled group. They must follow the calls above, which set
    // every group and would otherwise overwrite them.
    p.setColor(QPalette::Disabled, QPalette::Text, theme->dark ? QColor(120, 120, 120) : QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::WindowText, theme->dark ? QColor(120, 120, 120) : QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, theme->dark ? QColor(120, 120, 120) : QColor(150, 150, 150));
    return p;
}

void switchOn() {
    const QString fusion = QStringLiteral("Fusion");
    // The style is replaced only when another one is active, with names compared
    // case-insensitively, so repeated applies keep the current Fusion style.
    if (QApplication::style()->name().compare(fusion, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(fusion));
}

void apply(const QString& name) {
    switchOn();
    QApplication::setPalette(palette(name));
}

}  // namespace themes
