/*
 * Shows the now-playing text through an asynchronous Notify call on the session bus, with at most
 * one call in flight. show sends at once, or keeps only the latest text while a reply is pending.
 * The reply stores the server's id so that the next notice replaces this one, then sends what
 * waited.
 */
#include "desktop/notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

#include "desktop/busnames.h"
#include "desktop/log.h"

namespace desktop {

namespace {

// The server's own time-out.
constexpr int kServerDefaultTimeout = -1;

}  // namespace

Notifications::Notifications(QObject* parent) : QObject(parent), m_bus(QDBusConnection::sessionBus()) {}

void Notifications::show(const QString& text) {
    if (m_waiting) {
        // A later text overwrites an earlier waiting one: A, B and C during one call send only C
        // afterwards.
        m_next = text;
        return;
    }
    send(text);
}

void Notifications::send(const QString& text) {
    // Without a bus nothing is sent and m_waiting stays false.
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry}};
    // Replaces notice m_id (0 asks for a new one), with an empty body and no actions.
    call << kIdentity << m_id << kDesktopEntry << text << QString() << QStringList() << hints
         << kServerDefaultTimeout;
    m_waiting = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError())
            qCWarning(lcDesktop) << "notice not shown:" << reply.error().message();
        else
            m_id = reply.value();
        m_waiting = false;
        if (m_next) {
            const QString newest = *m_next;
            m_next.reset();
            send(newest);
        }
    });
}

}  // namespace desktop
