/*
 * Reads the service hosts and chat port from section "Hosts", using each key's built-in default
 * for a blank or missing host and for a port out of range.
 */
#include "settings/hosts.h"

#include "settings/configkeys.h"
#include "settings/inifile.h"

namespace settings {
namespace {

QString readHost(const IniFile& config, const config::StringKey& k) {
    // Trimming first makes a value of only spaces count as blank.
    const QString host = config::read(config, k).trimmed();
    return host.isEmpty() ? k.def.toString() : host;
}

}  // namespace

Hosts readHosts(const IniFile& config) {
    Hosts hosts;
    hosts.server1 = readHost(config, config::kServer1);
    hosts.server2 = readHost(config, config::kServer2);
    hosts.server3 = readHost(config, config::kServer3);
    hosts.web = readHost(config, config::kWebHost);
    hosts.chat = readHost(config, config::kChatHost);
    const int port = config::read(config, config::kChatPort);
    // A port of 0 or 70000 reads as 1001; a port that is not an integer already fell back to 1001
    // inside read.
    hosts.chatPort = port >= 1 && port <= 65535 ? quint16(port) : quint16(config::kChatPort.def);
    return hosts;
}

}  // namespace settings
