#include "lists/mystationsfile.h"

#include <algorithm>

#include "settings/inifile.h"

namespace lists {
namespace {

const QString kCountSection = QStringLiteral("RowCount");
const QString kCountKey = QStringLiteral("Count");
const QString kChannelSection = QStringLiteral("Channel");
const QString kName = QStringLiteral("Name");
const QString kUrl = QStringLiteral("Url");

// More rows than anyone keeps by hand; a "Count" beyond it is damage, not a list.
constexpr int kMaxRows = 1000;

// The highest row number, at most kMaxRows, that has a key of its own in section "Channel".
int lastRowWithKeys(const settings::IniFile& file) {
    int last = 0;
    for (const QString& key : file.readSection(kChannelSection)) {
        for (const QString& prefix : {kName, kUrl}) {
            if (!key.startsWith(prefix, Qt::CaseInsensitive))
                continue;
            bool ok = false;
            const int row = key.mid(prefix.size()).toInt(&ok);
            if (ok && row >= 1 && row <= kMaxRows)
                last = std::max(last, row);
        }
    }
    return last;
}

}  // namespace

QList<Station> loadStations(const settings::IniFile& file) {
    // One parse of the file for every key: a batch that is never committed holds it.
    settings::IniFile snapshot(file.path());
    snapshot.beginBatch();
    int rows = snapshot.readInteger(kCountSection, kCountKey, 0) - 1;
    // A damaged count would have the start-up add rows for ever: the rows the file really
    // holds are read then.
    if (rows > kMaxRows)
        rows = lastRowWithKeys(snapshot);
    QList<Station> stations;
    for (int i = 1; i <= rows; ++i) {
        const QString n = QString::number(i);
        stations.append({snapshot.readString(kChannelSection, kName + n, QString()),
                         snapshot.readString(kChannelSection, kUrl + n, QString())});
    }
    return stations;
}

bool saveStations(settings::IniFile& file, const QList<Station>& rows) {
    file.beginBatch();
    bool ok = file.writeInteger(kCountSection, kCountKey, int(rows.size()) + 1);
    ok = (!file.sectionExists(kChannelSection) || file.eraseSection(kChannelSection)) && ok;
    for (int i = 0; i < rows.size(); ++i) {
        const QString n = QString::number(i + 1);
        ok = file.writeString(kChannelSection, kName + n, rows.at(i).name) && ok;
        ok = file.writeString(kChannelSection, kUrl + n, rows.at(i).address) && ok;
    }
    return file.commitBatch() && ok;
}

}  // namespace lists
