/*
 * Takes a proxy setting apart into an address and optional credentials. Surrounding blanks are
 * trimmed and a leading scheme stays on the address. The rest is split at its last '@' into
 * credentials and host, and the credentials at their first ':' into login and password.
 */
#include "audio/net/proxysettings.h"

#include <algorithm>
#include <cctype>

namespace audio::net {

namespace {

bool isScheme(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

ProxySettings parseProxy(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Empty or all-blank text gives default settings: an empty address and no credentials.
    if (first == std::string_view::npos) return {};
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);

    // A scheme ("socks5://") stays in front of the address, outside the credentials.
    std::string_view scheme;
    if (const auto separator = text.find("://");
        separator != std::string_view::npos && isScheme(text.substr(0, separator))) {
        scheme = text.substr(0, separator + 3);
        text.remove_prefix(separator + 3);
    }

    ProxySettings proxy;
    const auto at = text.rfind('@');
    if (at == std::string_view::npos) {
        proxy.address = std::string(scheme) + std::string(text);
        return proxy;
    }
    proxy.address = std::string(scheme) + std::string(text.substr(at + 1));
    const auto credentials = text.substr(0, at);
    const auto colon = credentials.find(':');
    proxy.login = std::string(credentials.substr(0, colon));
    if (colon != std::string_view::npos)
        proxy.password = std::string(credentials.substr(colon + 1));
    proxy.hasCredentials = true;
    return proxy;
}

}  // namespace audio::net
