/*
 * Exposes the MPRIS root and player interfaces on D-Bus as two adaptors attached to one Mpris
 * object. Each property read and each method forwards to Mpris; Raise and Quit only emit its
 * signals. Identity and desktop entry come from the bus-name constants.
 */
#include "desktop/mprisadaptors.h"

#include "desktop/busnames.h"
#include "desktop/mpris.h"

namespace desktop {

MediaPlayer2Adaptor::MediaPlayer2Adaptor(Mpris* mpris) : QDBusAbstractAdaptor(mpris), m_mpris(mpris) {}

QString MediaPlayer2Adaptor::identity() const {
    return kIdentity;
}

QString MediaPlayer2Adaptor::desktopEntry() const {
    return kDesktopEntry;
}

void MediaPlayer2Adaptor::Raise() {
    emit m_mpris->raiseRequested();
}

void MediaPlayer2Adaptor::Quit() {
    emit m_mpris->quitRequested();
}

PlayerAdaptor::PlayerAdaptor(Mpris* mpris) : QDBusAbstractAdaptor(mpris), m_mpris(mpris) {}

QString PlayerAdaptor::playbackStatus() const {
    return m_mpris->playbackStatus();
}

QVariantMap PlayerAdaptor::metadata() const {
    return m_mpris->metadata();
}

double PlayerAdaptor::volume() const {
    return m_mpris->volume();
}

void PlayerAdaptor::setVolume(double volume) {
    m_mpris->setVolume(volume);
}

bool PlayerAdaptor::canGoNext() const {
    return m_mpris->canGoNext();
}

bool PlayerAdaptor::canGoPrevious() const {
    return m_mpris->canGoPrevious();
}

void PlayerAdaptor::Next() {
    m_mpris->next();
}

void PlayerAdaptor::Previous() {
    m_mpris->previous();
}

void PlayerAdaptor::Pause() {
    // A stream cannot resume where it paused, so Pause stops, like Stop.
    m_mpris->stop();
}

void PlayerAdaptor::PlayPause() {
    m_mpris->playPause();
}

void PlayerAdaptor::Stop() {
    m_mpris->stop();
}

void PlayerAdaptor::Play() {
    m_mpris->play();
}

void PlayerAdaptor::Seek(qlonglong) {}

void PlayerAdaptor::SetPosition(const QDBusObjectPath&, qlonglong) {}

void PlayerAdaptor::OpenUri(const QString&) {}

}  // namespace desktop
