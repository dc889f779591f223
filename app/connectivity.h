#pragma once
// Whether the computer has a connection to the internet, as the caption's indicator asks it
// twice a second: a network interface other than loopback that is up and running and holds
// a routable address. Anything else counts as no connection.

#include <QList>
#include <QNetworkInterface>

namespace connectivity {

bool isRoutable(const QHostAddress& address);
bool hasConnection(const QList<QNetworkInterface>& interfaces);
bool hasConnection();

// The main window's caption after a tick of the indicator: the program title while connected;
// without a connection "Нет соединения с интернет" while a channel plays, else unchanged.
QString indicatorCaption(bool connected, bool playing, const QString& current);

}  // namespace connectivity
