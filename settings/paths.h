#pragma once
// Where the player keeps its INI files. A portable install keeps them beside the executable;
// an install into a folder the listener cannot write keeps them under the XDG config folder.

#include <QString>
#include <QStringList>

namespace settings {

// The settings folder: the executable's folder when it is writable and not the bin folder of
// an installed tree (root may write /usr/bin, yet an installed player is no portable one),
// otherwise
// $XDG_CONFIG_HOME/zarlo-radio (by default ~/.config/zarlo-radio), created when missing.
// Decided once per run, unless overridden.
QString folder();

// folder() + "/" + fileName.
QString filePath(const QString& fileName);

// The settings files the program writes: Config.ini, favorites.ini, Mystation.ini,
// Equalizer.ini.
QStringList settingsFiles();

// Points folder() at `path` for the rest of the run (tests keep their files in a temporary
// folder this way). An empty path restores the normal rule.
void overrideFolder(const QString& path);

// The rule behind folder(), with its inputs given: `executableDir` when a file can be created
// there and it is not an installed tree's bin folder, else `xdgConfigHome`/zarlo-radio when that is an absolute path, else
// `home`/.config/zarlo-radio. The chosen fallback folder is created when missing.
QString chooseFolder(const QString& executableDir, const QString& xdgConfigHome,
                     const QString& home);

// True when a file can be created in `dir` (tried, not guessed from permission bits).
bool isWritableFolder(const QString& dir);

}  // namespace settings
