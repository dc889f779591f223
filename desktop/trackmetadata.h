#pragma once
// What the desktop's media controls show of the song heard: the title line as the station
// sends it ("Artist - Song") split into artist and title, and the channel as the album.

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace desktop {

struct Track {
    QStringList artists;  // empty when the line names no artist
    QString title;
    QString album;  // the channel or station name
};

// "Artist - Song" → artist "Artist", title "Song": split at the first " - " only, as a
// song title may hold one itself ("A - B - Live" is artist "A", title "B - Live"). A line
// without " - " is all title. Surrounding blanks are trimmed; an empty side gives nothing.
Track splitTitle(const QString& line, const QString& album);

// The MPRIS Metadata map: mpris:trackid (always), xesam:title, xesam:artist and xesam:album
// where known. `trackNumber` 0 stands for no track.
QVariantMap metadataMap(const Track& track, quint64 trackNumber);

}  // namespace desktop
