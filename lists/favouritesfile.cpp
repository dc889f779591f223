#include "lists/favouritesfile.h"

#include <QFileInfo>

#include "settings/inifile.h"

namespace lists {
namespace {

const QString kSection = QStringLiteral("Section");

}  // namespace

QStringList loadFavourites(const settings::IniFile& file) {
    // Every read of an IniFile parses the file again; a batch that is never committed reads
    // it once and holds it still while the keys are looked up.
    settings::IniFile snapshot(file.path());
    snapshot.beginBatch();
    QStringList entries;
    for (int n = 1; snapshot.valueExists(kSection, QString::number(n)); ++n)
        entries << snapshot.readString(kSection, QString::number(n), QString());
    return entries;
}

bool saveFavourites(settings::IniFile& file, const QStringList& entries) {
    // Nothing to keep and no file: no empty file is left behind.
    if (entries.isEmpty() && !QFileInfo::exists(file.path()))
        return true;
    file.beginBatch();
    bool ok = !file.sectionExists(kSection) || file.eraseSection(kSection);
    for (int i = 0; i < entries.size(); ++i)
        ok = file.writeString(kSection, QString::number(i + 1), entries.at(i)) && ok;
    return file.commitBatch() && ok;
}

}  // namespace lists
