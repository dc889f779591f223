/*
 * Holds the built-in table of search services and turns an entry, a host and a title into a search
 * address. readSearchHosts picks each service's host from section "SearchHosts" of the given
 * settings, else the table's host, and searchAddress joins scheme, host, path and the encoded
 * title.
 */
#include "lists/searchservices.h"

#include "settings/inifile.h"

namespace lists {
namespace {

// This order is the menu order that every index into searchServices() and readSearchHosts()
// follows; key and host are read as Latin-1, the caption as UTF-8.
constexpr std::array<SearchService, kSearchServiceCount> kServices{{
    {"Mail1", "Mail.ru", 11, "Mail", "go.mail.ru", "http", "/search?fm=1&rf=0010&q="},
    {"Yandex1", "Yandex.ru", 12, "Yandex", "yandex.ru", "http", "/yandsearch?text="},
    {"Google1", "Google.ru", 13, "Google", "www.google.ru", "https", "/search?q="},
    {"YouTube1", "Youtube.com", 14, "YouTube", "www.youtube.com", "http", "/results?search_query="},
    {"VK1", "ВКонтакте", 15, "VK", "vk.com", "https", "/search?&c[section]=audio&c[q]="},
    {"Ololo1", "Ololo.fm", 16, "Ololo", "ololo.fm", "http", "/search/"},
    {"Audiopoisk1", "Audiopoisk.com", 17, "Audiopoisk", "audiopoisk.com", "http", "/?q="},
    {"Muzofon1", "Muzofon.com", 18, "Muzofon", "muzofon.com", "http", "/search/"},
    {"Zvonko1", "Zvonko.me", 24, "Zvonko", "zvonko.me", "http", "/"},
    {"Zaycev1", "Zaycev.net", 26, "Zaycev", "zaycev.net", "http", "/search.html?query_search="},
}};

}  // namespace

const std::array<SearchService, kSearchServiceCount>& searchServices() {
    return kServices;
}

QString searchHostsSection() {
    return QStringLiteral("SearchHosts");
}

std::array<QString, kSearchServiceCount> readSearchHosts(const settings::IniFile& config) {
    std::array<QString, kSearchServiceCount> hosts;
    for (std::size_t i = 0; i < kServices.size(); ++i) {
        const QString host =
            config.readString(searchHostsSection(), QString::fromLatin1(kServices[i].key), QString())
                .trimmed();
        // The value is trimmed first, so a key that is missing, empty or only blanks falls back to
        // the table's host.
        hosts[i] = host.isEmpty() ? QString::fromLatin1(kServices[i].host) : host;
    }
    return hosts;
}

QString searchCaption(const SearchService& service) {
    return QStringLiteral("      ") + QString::fromUtf8(service.caption);
}

QUrl searchAddress(const SearchService& service, const QString& host, const QString& title) {
    // Only the unreserved characters stay as they are; everything else, Cyrillic letters and
    // blanks included, goes as UTF-8 in %XX form, which every service decodes.
    const QByteArray address = QByteArray(service.scheme) + "://" + host.toUtf8() + service.path +
                               QUrl::toPercentEncoding(title);
    // fromEncoded takes the bytes as already encoded, so the %XX sequences are not encoded again.
    return QUrl::fromEncoded(address);
}

}  // namespace lists
