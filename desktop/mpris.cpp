/*
 * Keeps the desktop's MPRIS view in step with the player and turns incoming calls into player
 * actions. The constructor attaches both adaptors as children and subscribes to the player's
 * signals: state, selection and sound changes call publish, title reads and heard songs pass
 * through takeTitle first. Publish compares the current properties with the last snapshot and
 * sends PropertiesChanged only for the differing keys, and only once registerOn has stored a
 * connected bus. TakeTitle filters out repeats and bumps the track number, so each new song
 * carries new Metadata.
 */
#include "desktop/mpris.h"

#include <QDBusMessage>
#include <algorithm>
#include <cmath>

#include "desktop/busnames.h"
#include "desktop/log.h"
#include "desktop/mprisadaptors.h"
#include "playback/player.h"
#include "stations/catalog.h"

namespace desktop {

namespace {

// The volume slider's range.
constexpr int kVolumeMax = 100;

}  // namespace

Mpris::Mpris(playback::Player* player, QObject* parent) : QObject(parent), m_player(player) {
    // Parented to this, so they live as long as it and are exported by ExportAdaptors.
    new MediaPlayer2Adaptor(this);
    new PlayerAdaptor(this);
    connect(m_player, &playback::Player::stateChanged, this, &Mpris::publish);
    connect(m_player, &playback::Player::selectionChanged, this, &Mpris::publish);
    connect(m_player, &playback::Player::soundChanged, this, &Mpris::publish);
    connect(m_player, &playback::Player::titleRead, this, &Mpris::takeTitle);
    connect(m_player, &playback::Player::songHeard, this, &Mpris::takeTitle);
    // Snapshot so that the first publish reports only real changes.
    m_published = playerProperties();
}

bool Mpris::registerOn(QDBusConnection bus) {
    // On failure m_bus stays unconnected, so publish keeps its snapshot current but sends nothing.
    if (!bus.isConnected() || !bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcDesktop) << "media controls not offered:" << bus.lastError().message();
        return false;
    }
    m_bus = bus;
    // Changes before registration are not announced; readers fetch current values once the object
    // appears.
    m_published = playerProperties();
    return true;
}

QString Mpris::playbackStatus() const {
    return m_player->state().playing ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

QVariantMap Mpris::metadata() const {
    // Track number 0 until a first title has been taken.
    return metadataMap(m_track, m_hasTrack ? m_trackNumber : 0);
}

double Mpris::volume() const {
    // Slider 35 reads as 0.35.
    return double(m_player->sound().volume) / kVolumeMax;
}

bool Mpris::canGoNext() const {
    return m_player->selection().channel + 1 < stations::kChannelCount;
}

bool Mpris::canGoPrevious() const {
    // Channel -1 (no catalog channel) gives false, as does channel 0.
    return m_player->selection().channel > 0;
}

void Mpris::play() {
    // playOrStop toggles, so the check makes Play harmless on a playing player.
    if (!m_player->state().playing)
        m_player->playOrStop();
}

void Mpris::stop() {
    if (m_player->state().playing)
        m_player->playOrStop();
}

void Mpris::playPause() {
    m_player->playOrStop();
}

void Mpris::next() {
    // With no catalog channel chosen (a station of "Мои станции") the first one follows.
    if (canGoNext())
        m_player->chooseChannel(m_player->selection().channel + 1);
}

void Mpris::previous() {
    if (canGoPrevious())
        m_player->chooseChannel(m_player->selection().channel - 1);
}

void Mpris::setVolume(double volume) {
    if (!std::isfinite(volume))
        return;
    // 0.357 gives 35.7, rounded to 36; 1.5 gives 100; NaN and infinities were returned above.
    m_player->setVolume(int(std::lround(std::clamp(volume, 0.0, 1.0) * kVolumeMax)));
}

void Mpris::takeTitle(const playback::TitleRead& read) {
    const QString& station = m_player->state().stationName;
    switch (read.kind) {
    case playback::TitleRead::Kind::NoStreamTitle:
        // Metadata that names no song changes nothing, as on the window.
        return;
    case playback::TitleRead::Kind::NoMetadata:
        // A stream without titles: the controls show the channel alone rather than the
        // song of the channel heard before.
        if (m_hasTrack && m_titleLine.isNull() && m_track.album == station)
            return;
        m_titleLine = QString();
        break;
    case playback::TitleRead::Kind::Title:
        // The same title on the same station is not a new song; a new station with the same title
        // is.
        if (m_hasTrack && m_titleLine == read.title && m_track.album == station)
            return;
        m_titleLine = read.title;
        break;
    }
    m_track = splitTitle(m_titleLine, station);
    m_hasTrack = true;
    // A new number per accepted song, so its Metadata differs even when text repeats.
    ++m_trackNumber;
    publish();
}

QVariantMap Mpris::playerProperties() const {
    return {{QStringLiteral("PlaybackStatus"), playbackStatus()},
            {QStringLiteral("Metadata"), metadata()},
            {QStringLiteral("Volume"), volume()},
            {QStringLiteral("CanGoNext"), canGoNext()},
            {QStringLiteral("CanGoPrevious"), canGoPrevious()}};
}

void Mpris::publish() {
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (m_published.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // Updated even when nothing is sent, so the next publish compares with what is current now.
    m_published = now;
    if (changed.isEmpty() || !m_bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // Interface name, changed values, and an empty list of invalidated properties.
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

}  // namespace desktop
