#pragma once
// The web services that look up the playing title: their menu entries, their search
// addresses, and their hosts, which are settings of section "SearchHosts" of Config.ini
// (read only, never written by the program), so a service that moves needs no new program.

#include <QString>
#include <QUrl>
#include <array>

namespace settings {
class IniFile;
}

namespace lists {

struct SearchService {
    const char* menuItem;  // the menu entry's name
    const char* caption;   // its caption, after six blanks
    int image;             // picture of the shared list
    const char* key;       // its host's key in "SearchHosts"
    const char* host;      // the host when the key is missing or blank
    const char* scheme;
    // Path and query up to the title.
    const char* path;
};

inline constexpr int kSearchServiceCount = 10;

// In menu order.
const std::array<SearchService, kSearchServiceCount>& searchServices();

// The section of Config.ini that holds the hosts.
QString searchHostsSection();

// The host of every service, in menu order: its key in "SearchHosts", or the built-in one.
std::array<QString, kSearchServiceCount> readSearchHosts(const settings::IniFile& config);

// The six blanks and the name, as the menu shows it.
QString searchCaption(const SearchService& service);

// scheme + "://" + host + path + the title percent-encoded, so that "&", "#", "+", "?" or
// "/" in a title stay part of the searched text instead of changing the address.
QUrl searchAddress(const SearchService& service, const QString& host, const QString& title);

}  // namespace lists
