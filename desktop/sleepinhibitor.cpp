#include "desktop/sleepinhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "desktop/busnames.h"
#include "desktop/log.h"

namespace desktop {

SleepInhibitor::SleepInhibitor(QObject* parent) : QObject(parent) {}

void SleepInhibitor::setPlaying(bool playing) {
    const bool started = playing && !m_wanted;
    m_wanted = playing;
    if (playing) {
        // Asked once per start of playback: a refusal is not asked again at every change of
        // the playing state, only at the next start.
        if (started && !isHeld() && !m_asking)
            ask();
        return;
    }
    if (isHeld()) {
        // The last copy of the descriptor: closing it ends the lock.
        m_lock = QDBusUnixFileDescriptor();
        emit heldChanged(false);
    }
}

void SleepInhibitor::ask() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCWarning(lcDesktop) << "sleep not held off: no system bus:" << bus.lastError().message();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << kIdentity << QStringLiteral("Играет радио") << QStringLiteral("block");
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
        if (reply.isError()) {
            qCWarning(lcDesktop) << "sleep not held off:" << reply.error().name() << reply.error().message();
            return;
        }
        if (!m_wanted) {
            // Playback stopped while logind answered: the lock closes with the reply.
            return;
        }
        m_lock = reply.value();
        emit heldChanged(true);
    });
}

}  // namespace desktop
