#include "app/favouritesfile.h"

#include "settings/inifile.h"

namespace favourites {
namespace {

const QString kSection = QStringLiteral("Section");

}  // namespace

QStringList load(const settings::IniFile& file) {
    QStringList entries;
    for (int n = 1; file.valueExists(kSection, QString::number(n)); ++n)
        entries << file.readString(kSection, QString::number(n), QString());
    return entries;
}

bool save(settings::IniFile& file, const QStringList& entries) {
    // One replacement of the file: a kill between the erase and the keys loses nothing.
    file.beginBatch();
    bool ok = !file.sectionExists(kSection) || file.eraseSection(kSection);
    for (int i = 0; i < entries.size(); ++i)
        ok = file.writeString(kSection, QString::number(i + 1), entries.at(i)) && ok;
    return file.commitBatch() && ok;
}

}  // namespace favourites
