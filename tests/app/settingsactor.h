#pragma once
// What tst_settingskill and its helper settingsactor agree on: what the helper saves in turn,
// and the files as the test lays them down and as each save leaves them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "stations/catalog.h"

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

// Favourites and own stations go round a ring: the files start with its first three entries;
// each round adds the entry after the last and removes the first, so every file written holds
// entries that follow each other on the ring.
inline constexpr int kFavouriteRing = 4;
inline constexpr int kStationRing = 5;
inline constexpr int kListed = 3;

inline QString favourite(int i) {
    return QString::fromUtf8(stations::catalog()[std::size_t(i % kFavouriteRing)].name);
}

struct OwnStation {
    QString name;
    QString address;
};
inline OwnStation ownStation(int i) {
    const int n = i % kStationRing;
    return {QStringLiteral("Своя %1").arg(n), QStringLiteral("http://127.0.0.1:9/own%1").arg(n)};
}

// favorites.ini holding `count` favourites from ring entry `first` on.
inline QByteArray favouritesIni(int first, int count) {
    QByteArray text = "[Section]\n";
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(i + 1) + '=' + favourite(first + i).toUtf8() + '\n';
    return text;
}

// Mystation.ini holding `count` own stations from ring entry `first` on.
inline QByteArray stationsIni(int first, int count) {
    QByteArray text = "[RowCount]\nCount=" + QByteArray::number(count + 1) + "\n[Channel]\n";
    for (int i = 0; i < count; ++i) {
        const OwnStation s = ownStation(first + i);
        const QByteArray n = QByteArray::number(i + 1);
        text += "Name" + n + '=' + s.name.toUtf8() + "\nUrl" + n + '=' + s.address.toUtf8() + '\n';
    }
    return text;
}

}  // namespace actor
