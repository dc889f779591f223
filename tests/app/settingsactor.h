#pragma once
// What tst_settingskill and its helper settingsactor agree on: the positions the helper saves
// in turn, and the files as the test lays them down and as each save leaves them.

#include <QByteArray>

namespace actor {

// Band slider positions (0 .. 30, 15 is flat): the file as laid down, and the two presets the
// helper saves in turn.
inline constexpr int kPositionOld = 15;
inline constexpr int kPositionA = 4;
inline constexpr int kPositionB = 26;

// Equalizer.ini with every band at `position`. A line of the listener's own comes first: a
// save keeps it.
inline QByteArray equalizerIni(int position) {
    QByteArray text = "; my preset\n[Equalizer]\n";
    for (int key = 3; key <= 12; ++key)
        text += "strackbar" + QByteArray::number(key) + '=' + QByteArray::number(position) + '\n';
    return text;
}

}  // namespace actor
