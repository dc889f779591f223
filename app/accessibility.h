#pragma once
// What assistive technology is told about the program's windows. Qt presents a plain widget
// that is a top-level window as a "filler"; the player's windows present as frames (and as
// dialogs where they are dialogs), so that a screen reader announces and lists them.

namespace accessibility {

// Installs the accessibility factory for the program's top-level windows. Once per process,
// before any window is shown to assistive technology.
void install();

}  // namespace accessibility
