#pragma once
// The web search for the title on air: the chosen service's search page for the title as
// the title label shows it, opened in the desktop's browser. Nothing is reported when no
// browser opens it, and the player is not touched.

#include <QObject>
#include <array>

#include "lists/searchservices.h"

namespace lists {

class Browser;

class TrackSearch : public QObject {
    Q_OBJECT
public:
    explicit TrackSearch(Browser* browser, QObject* parent = nullptr);

    // The hosts from Config.ini's section "SearchHosts".
    void setHosts(const std::array<QString, kSearchServiceCount>& hosts) { m_hosts = hosts; }
    // The address service `index` (menu order) opens for `title`; empty outside the menu.
    QUrl address(int index, const QString& title) const;
    // A menu entry's click: opens that address.
    void search(int index, const QString& title);

private:
    Browser* m_browser;
    std::array<QString, kSearchServiceCount> m_hosts;
};

}  // namespace lists
