#pragma once
// Host names of the service. They are settings, read from section "Hosts" of Config.ini and
// never written by the program, so a listener (or a test) can point the player elsewhere.

#include <QString>

namespace settings {

class IniFile;

struct Hosts {
    QString server1, server2, server3;  // stream hosts, one per item of the server choice
    QString web;                        // updates, video channel list, about links
    QString chat;
    quint16 chatPort = 1001;
};

// A missing or blank host reads as its built-in placeholder; a port that is not an integer
// in 1..65535 reads as 1001.
Hosts readHosts(const IniFile& config);

}  // namespace settings
