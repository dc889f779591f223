/*
 * Counts the computer as connected when an interface that is up, running and not loopback holds a
 * routable address: not null, loopback, link-local, multicast or broadcast. The indicator caption
 * is then derived from that answer.
 */
#include "app/connectivity.h"

#include "app/captions.h"

namespace connectivity {

bool isRoutable(const QHostAddress& address) {
    return !address.isNull() && !address.isLoopback() && !address.isLinkLocal()
           && !address.isMulticast() && !address.isBroadcast();
}

bool hasConnection(const QList<QNetworkInterface>& interfaces) {
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // The first routable address ends the search.
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (isRoutable(entry.ip()))
                return true;
        }
    }
    return false;
}

bool hasConnection() {
    return hasConnection(QNetworkInterface::allInterfaces());
}

QString indicatorCaption(bool connected, bool playing, const QString& current) {
    if (connected)
        return captions::kProgramTitle;
    // Offline while stopped keeps whatever caption is showing.
    return playing ? QStringLiteral("Нет соединения с интернет") : current;
}

}  // namespace connectivity
