#pragma once
// Where the program finds the files it ships (the chat's sounds, the encoder link): in
// resources/ beside the executable, as a portable folder or the build tree has them, or in
// the installed data folder <prefix>/share/zarlo-radio beside <prefix>/bin. Both are found
// from the executable's own place, so an installed tree moved elsewhere (a package unpacked
// into another root) still finds its files.

#include <QString>

namespace settings {

// The first of `executableDir`/resources/`name` and `executableDir`/../share/zarlo-radio/`name`
// that exists, as a clean absolute path; the first when neither does, so that a missing file
// is reported where a portable install would have it.
QString resourcePathIn(const QString& executableDir, const QString& name);

// True when `executableDir` is the bin folder of an installed tree: its
// ../share/zarlo-radio exists.
bool isInstalledTree(const QString& executableDir);

// resourcePathIn() for this program's executable.
QString resourcePath(const QString& name);

}  // namespace settings
