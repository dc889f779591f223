#pragma once
// The visual themes: 35 named palettes over the Fusion style. Every window of the program
// follows the theme, since it is set on the application.

#include <QPalette>
#include <QString>
#include <QStringList>

namespace themes {

// The theme names in their stored order; a stored theme index refers to this order.
QStringList names();
// The theme a window shows when none is chosen.
QString designedTheme();
// The palette of a theme; an unknown name gives the designed theme's palette.
QPalette palette(const QString& name);
// Switches the application to the Fusion style, over which the themes are drawn.
void switchOn();
// Switches on (when needed) and sets the theme's palette on the application.
void apply(const QString& name);

}  // namespace themes
