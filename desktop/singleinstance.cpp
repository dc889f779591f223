/*
 * Guards against a second running player by owning the service name on the session bus.
 * claimOrRaise asks for the name with no queueing and no replacement. If another process holds it,
 * askToRaise calls Raise on that owner's object until it answers or the deadline passes. release
 * gives the name back.
 */
#include "desktop/singleinstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QThread>

#include "desktop/busnames.h"
#include "desktop/log.h"

namespace desktop {

namespace {

// A running player offers its object once its start-up is done; a few seconds cover a
// start-up on a loaded machine. The answer to Raise itself is immediate.
constexpr int kRaiseWaitMs = 5000;
constexpr int kRaiseRetryMs = 100;

bool askToRaise(QDBusConnection& bus) {
    const QDeadlineTimer deadline(kRaiseWaitMs);
    while (true) {
        const QDBusMessage call =
            QDBusMessage::createMethodCall(kServiceName, kObjectPath, kRootInterface, QStringLiteral("Raise"));
        // Any answer other than a reply, such as an error while the owner has not yet offered its
        // object, leads to a retry after 100 ms.
        const QDBusMessage reply = bus.call(call, QDBus::Block, kRaiseWaitMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        // The deadline is checked only after a failed call, and each call may block up to 5 s
        // itself, so the whole wait can pass 5 s.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kRaiseRetryMs);
    }
}

}  // namespace

Launch claimOrRaise(QDBusConnection bus) {
    if (!bus.isConnected())
        return Launch::NoSessionBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        kServiceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // Without a valid answer no guard is possible, so the caller runs as if there were no bus.
    if (!reply.isValid()) {
        qCWarning(lcDesktop) << "cannot take the player's name:" << reply.error().message();
        return Launch::NoSessionBus;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Launch::First;
    if (!askToRaise(bus))
        qCWarning(lcDesktop) << "the running player did not answer Raise";
    return Launch::AlreadyRunning;
}

void release(QDBusConnection bus) {
    if (bus.isConnected())
        bus.interface()->unregisterService(kServiceName);
}

}  // namespace desktop
