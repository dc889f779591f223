/*
 * Answers the desktop's notification calls and logind's Inhibit call on a bus that the test names,
 * and records each Notify and Inhibit request for the test to inspect. Both serve methods go
 * through serveOn, which opens a named connection, claims the well-known name and exports all
 * public slots at the object path. Inhibit keeps each pipe's read end and sends the write end to
 * the caller. isHeld and heldCount poll those read ends, and the destructor closes them.
 */
#include "standins.h"

#include <QDBusConnection>
#include <poll.h>
#include <unistd.h>

namespace standins {

namespace {

bool serveOn(QObject* object, const QString& address, const QString& connectionName, const QString& service,
             const QString& path) {
    QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
    return bus.isConnected() && bus.registerService(service)
           && bus.registerObject(path, object, QDBusConnection::ExportAllSlots);
}

}  // namespace

bool NotificationServer::serve(const QString& address, const QString& connectionName) {
    return serveOn(this, address, connectionName, QStringLiteral("org.freedesktop.Notifications"),
                   QStringLiteral("/org/freedesktop/Notifications"));
}

uint NotificationServer::Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                                const QString& body, const QStringList&, const QVariantMap& hints, int) {
    // A non-zero replacesId is answered as is and leaves the counter alone; otherwise ids count up
    // from 1, so the first new notice gets 1.
    const uint id = replacesId != 0 ? replacesId : ++m_lastId;
    notices.append({appName, replacesId, summary, body, hints, id});
    return id;
}

QStringList NotificationServer::GetCapabilities() {
    return {QStringLiteral("body")};
}

void NotificationServer::CloseNotification(uint) {}

Login1::~Login1() {
    for (const Lock& lock : locks)
        ::close(lock.readEnd);
}

bool Login1::serve(const QString& address, const QString& connectionName) {
    return serveOn(this, address, connectionName, QStringLiteral("org.freedesktop.login1"),
                   QStringLiteral("/org/freedesktop/login1"));
}

QDBusUnixFileDescriptor Login1::Inhibit(const QString& what, const QString& who, const QString& why,
                                        const QString& mode) {
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    locks.append({what, who, why, mode, ends[0]});
    // The descriptor object holds a copy; the caller's copy is the only other one.
    QDBusUnixFileDescriptor handedOut(ends[1]);
    ::close(ends[1]);
    return handedOut;
}

bool Login1::isHeld(int index) const {
    if (index < 0 || index >= locks.size())
        return false;
    // The read end reports a hang-up once every copy of the write end is closed.
    pollfd watched{locks[index].readEnd, POLLIN, 0};
    // A zero-timeout poll returns 0 only when neither a hang-up nor data is pending, so a hang-up
    // or a poll error counts as released.
    return ::poll(&watched, 1, 0) == 0;
}

int Login1::heldCount() const {
    int held = 0;
    for (int i = 0; i < locks.size(); ++i)
        held += isHeld(i) ? 1 : 0;
    return held;
}

}  // namespace standins
