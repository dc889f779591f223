#pragma once
// The listener's proxy text, "login:password@host:port" or "host:port", taken apart for
// libcurl. The login and password are kept out of every message.

#include <string>
#include <string_view>

namespace audio::net {

struct ProxySettings {
    std::string address;  // "host:port" (or with a scheme such as "socks5://")
    std::string login;
    std::string password;
    bool hasCredentials = false;
};

// Splits at the last '@' (a password may contain '@'); the credentials at the first ':'
// (a login may not contain ':', a password may). Surrounding blanks are ignored.
ProxySettings parseProxy(std::string_view text);

}  // namespace audio::net
