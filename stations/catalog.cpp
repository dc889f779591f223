/*
 * Maps channel names and master indexes to stream mounts and builds stream addresses from the
 * configured hosts. findChannel builds a name-to-index table from catalog() on its first call and
 * reuses it afterwards. composeAddress picks a server prefix by index, then joins prefix, port and
 * mount through mount() and streamAddress(), keeping the window's previous texts where an index is
 * out of range.
 */
#include "stations/catalog.h"

#include <QHash>
#include <algorithm>

#include "settings/hosts.h"

namespace stations {
namespace {

// A stream host set as "host:port" in the settings brings its own port (a test server, a
// mirror); the service's own hosts are given bare and use port 8000.
bool hasPort(const QString& prefix) {
    QStringView authority(prefix);
    const qsizetype scheme = authority.indexOf(u"://");
    if (scheme >= 0) authority = authority.mid(scheme + 3);
    const qsizetype colon = authority.lastIndexOf(u':');
    if (colon < 0 || colon < authority.lastIndexOf(u']') || colon + 1 == authority.size())
        return false;
    return std::all_of(authority.begin() + colon + 1, authority.end(),
                       [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

int findChannel(const QString& name) {
    // Built once as a function-local static; if two rows shared a name, insert would leave the
    // later row's index.
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> names;
        const auto channels = catalog();
        for (int i = 0; i < int(channels.size()); ++i)
            names.insert(QString::fromUtf8(channels[i].name), i);
        return names;
    }();
    return byName.value(name, -1);
}

QString mount(int masterIndex, Quality q) {
    // The bounds come from kChannelCount, not from the span's size.
    if (masterIndex < 0 || masterIndex >= kChannelCount) return {};
    const Channel& channel = catalog()[masterIndex];
    return QString::fromLatin1(q == Quality::K128 ? channel.mount128 : channel.mount22);
}

QString serverPrefix(const QString& host) {
    return QStringLiteral("http://") + host;
}

QString streamAddress(const QString& prefix, const QString& mount) {
    return prefix + (hasPort(prefix) ? QStringLiteral("/") : QStringLiteral(":8000/")) + mount;
}

AddressTexts composeAddress(const settings::Hosts& hosts, int serverIndex, int masterIndex,
                            Quality q, const AddressTexts& current) {
    AddressTexts next = current;
    switch (serverIndex) {
        case 0:
            next.prefix = serverPrefix(hosts.server1);
            break;
        case 1:
            next.prefix = serverPrefix(hosts.server2);
            break;
        case 2:
            next.prefix = serverPrefix(hosts.server3);
            break;
        // Any other index leaves next.prefix as the previous one, which the address below is then
        // built on.
        default:
            break;
    }
    const QString m = mount(masterIndex, q);
    // An empty mount means an out-of-range master index, so the previous address stays.
    if (!m.isEmpty()) next.address = streamAddress(next.prefix, m);
    return next;
}

}  // namespace stations
