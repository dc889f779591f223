/*
 * Splits a station's title line into artist and title, and builds the MPRIS Metadata map from the
 * result.
 */
#include "desktop/trackmetadata.h"

#include <QDBusObjectPath>

namespace desktop {

namespace {

const QString kSeparator = QStringLiteral(" - ");
// The object path MPRIS reserves for "no track".
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

}  // namespace

Track splitTitle(const QString& line, const QString& album) {
    Track track;
    track.album = album.trimmed();
    // Only the first separator counts: "A - B - Live" has at = 1, giving artist "A" and title from
    // index 4, "B - Live".
    const qsizetype at = line.indexOf(kSeparator);
    if (at < 0) {
        track.title = line.trimmed();
        return track;
    }
    const QString artist = line.left(at).trimmed();
    // " - Song" gives an empty artist, which leaves artists empty rather than holding a blank
    // name.
    if (!artist.isEmpty())
        track.artists << artist;
    track.title = line.mid(at + kSeparator.size()).trimmed();
    return track;
}

QVariantMap metadataMap(const Track& track, quint64 trackNumber) {
    // Track number 5 ends the path in /track/5, while 0 gives the no-track path.
    QVariantMap map;
    // Track ids outside /org/mpris: that prefix is reserved for MPRIS itself.
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(
                   trackNumber == 0 ? kNoTrack : QStringLiteral("/org/zarlo/radio/track/%1").arg(trackNumber))));
    // Unknown fields are left out of the map rather than sent as empty strings.
    if (!track.title.isEmpty())
        map.insert(QStringLiteral("xesam:title"), track.title);
    if (!track.artists.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), track.artists);
    if (!track.album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), track.album);
    return map;
}

}  // namespace desktop
