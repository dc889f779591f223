/*
 * Maps a menu index and a title to that service's search address and hands it to the browser; the
 * hosts are the table's own until setHosts() replaces them.
 */
#include "lists/tracksearch.h"

#include "lists/prompts.h"

namespace lists {

TrackSearch::TrackSearch(Browser* browser, QObject* parent) : QObject(parent), m_browser(browser) {
    for (std::size_t i = 0; i < m_hosts.size(); ++i)
        m_hosts[i] = QString::fromLatin1(searchServices()[i].host);
}

QUrl TrackSearch::address(int index, const QString& title) const {
    // An index outside the menu gives an empty QUrl, which search() skips without calling the
    // browser.
    if (index < 0 || index >= kSearchServiceCount)
        return QUrl();
    return searchAddress(searchServices()[std::size_t(index)], m_hosts[std::size_t(index)], title);
}

void TrackSearch::search(int index, const QString& title) {
    const QUrl url = address(index, title);
    // Without a browser nothing opens, and nothing is said about it.
    if (url.isValid() && !url.isEmpty())
        m_browser->openUrl(url);
}

}  // namespace lists
