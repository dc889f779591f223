// The player's INI files as they come from disk: written here, brought from the original
// platform (Windows-1251, CRLF), edited by hand, cut short or plain garbage.
//
// The input's front is the file (FuzzedDataProvider's string: a lone backslash ends it), then a
// value and names to write; the choices come from its back. The file lies on tmpfs when there
// is one. Every section and key is read, then one change (a write, a delete, an erase or a
// batch) is checked against what the file held before.

#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>
#include <algorithm>
#include <vector>

#include "fuzz/property.h"
#include "fuzz/scratchfile.h"
#include "settings/inifile.h"

using settings::IniFile;

namespace {

// Bounds the reads of one run: a file of many short keys would otherwise cost thousands of
// file reads per input and slow the search down to a crawl.
constexpr qsizetype kMaxEntries = 32;

struct Entry {
    QString section;
    QString key;
    QString value;
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Names match without case and without the blanks around them.
bool sameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

qsizetype countName(const QStringList& names, const QString& name) {
    return std::count_if(names.begin(), names.end(), [&](const QString& n) { return sameName(n, name); });
}

bool sameEntry(const Entry& entry, const QString& section, const QString& key) {
    return sameName(entry.section, section) && sameName(entry.key, key);
}

// Every section and key with its value, checking what the reads promise on the way. The reads
// run in a batch, on the one reading of the file that the batch starts with: the same parse as
// a read of the file, without a file read per key.
std::vector<Entry> readAll(const QString& path) {
    IniFile ini(path);
    ini.beginBatch();
    std::vector<Entry> entries;
    const QStringList sections = ini.readSections();
    for (const QString& section : sections) {
        fuzz::require(ini.sectionExists(section), "a listed section exists");
        fuzz::require(countName(sections, section) == 1, "sections listed once");
        const QStringList keys = ini.readSection(section);
        for (const QString& key : keys) {
            if (qsizetype(entries.size()) == kMaxEntries) return entries;
            fuzz::require(countName(keys, key) == 1, "keys listed once");
            fuzz::require(!key.isEmpty() && key == key.trimmed(), "a key name is trimmed text");
            fuzz::require(ini.valueExists(section, key), "a listed key exists");
            const QString value = ini.readString(section, key, QStringLiteral("\n"));
            fuzz::require(value == value.trimmed(), "a value is trimmed");
            fuzz::require(!value.contains(u'\n'), "a value is one line");
            const int one = ini.readInteger(section, key, 1);
            const int two = ini.readInteger(section, key, 2);
            if (one == two) {
                fuzz::require(ini.readBool(section, key, one == 0) == (one != 0),
                              "a number reads as a bool");
            } else {
                fuzz::require(ini.readBool(section, key, true) && !ini.readBool(section, key, false),
                              "no number, no bool");
            }
            entries.push_back({section, key, value});
        }
        QList<std::pair<QString, QString>> oneByOne;
        for (const QString& key : keys) oneByOne.append({key, ini.readString(section, key, {})});
        fuzz::require(ini.readSectionValues(section) == oneByOne,
                      "a section read in one pass reads as key by key");
    }
    return entries;
}

// Reads `entries` again, in one batch so that the file is read once, and requires each value
// unchanged unless `changed` says it may have changed.
template <typename Changed>
void requireUnchanged(const QString& path, const std::vector<Entry>& entries, Changed changed,
                      const char* property) {
    IniFile ini(path);
    ini.beginBatch();
    for (const Entry& entry : entries) {
        if (!changed(entry))
            fuzz::require(ini.readString(entry.section, entry.key, QStringLiteral("\n")) == entry.value,
                          property);
    }
}

// What a read gives back after writing `value`: one line, trimmed.
QString asRead(QString value) {
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value.trimmed();
}

// Names that come from the file itself can always be written back, unless the file's line holds
// a line break of its own or the section has no name.
bool writable(const QString& section, const QString& key) {
    return !section.isEmpty() && !section.contains(u'\r') && !key.contains(u'\r');
}

void checkWrite(const QString& path, const std::vector<Entry>& entries, const QString& section,
                const QString& key, const QString& value, bool mustSucceed) {
    const QByteArray before = readFile(path);
    IniFile ini(path);
    if (!ini.writeString(section, key, value)) {
        fuzz::require(!mustSucceed, "a key read from the file can be written");
        fuzz::require(readFile(path) == before, "a refused write leaves the file alone");
        return;
    }
    fuzz::require(ini.readString(section, key, QStringLiteral("\n")) == asRead(value),
                  "a written value reads back");
    fuzz::require(ini.sectionExists(section) && ini.valueExists(section, key),
                  "a written key exists");
    requireUnchanged(
        path, entries, [&](const Entry& e) { return sameEntry(e, section, key); },
        "a write changes no other key");
}

void checkDelete(const QString& path, const std::vector<Entry>& entries, const Entry& doomed) {
    IniFile ini(path);
    fuzz::require(ini.deleteKey(doomed.section, doomed.key), "a key is deleted");
    fuzz::require(!ini.valueExists(doomed.section, doomed.key), "a deleted key is gone");
    requireUnchanged(
        path, entries, [&](const Entry& e) { return sameEntry(e, doomed.section, doomed.key); },
        "a delete changes no other key");
}

void checkErase(const QString& path, const std::vector<Entry>& entries, const QString& section) {
    IniFile ini(path);
    fuzz::require(ini.eraseSection(section), "a section is erased");
    fuzz::require(!ini.sectionExists(section) && ini.readSection(section).isEmpty(),
                  "an erased section is gone");
    requireUnchanged(
        path, entries, [&](const Entry& e) { return sameName(e.section, section); },
        "an erase changes no other section");
}

// A batch's reads see its writes, and after the commit the file holds them.
void checkBatch(const QString& path, const QString& section, const QString& key, const QString& value) {
    IniFile ini(path);
    ini.beginBatch();
    const bool written = ini.writeString(section, key, value);
    const bool counted = ini.writeInteger(section, QStringLiteral("Count"), 7);
    if (written) {
        fuzz::require(ini.readString(section, key, QStringLiteral("\n")) == asRead(value),
                      "a batch reads its own write");
        const auto values = ini.readSectionValues(section);
        fuzz::require(std::any_of(values.begin(), values.end(),
                                  [&](const auto& kv) {
                                      return sameName(kv.first, key) && kv.second == asRead(value);
                                  }),
                      "a batch's one-pass read sees its own write");
    }
    fuzz::require(ini.commitBatch(), "a batch is committed");
    const IniFile after(path);
    if (written)
        fuzz::require(after.readString(section, key, QStringLiteral("\n")) == asRead(value),
                      "a committed write reads back");
    if (counted && !sameName(key, QStringLiteral("Count")))
        fuzz::require(after.readInteger(section, QStringLiteral("Count"), 0) == 7,
                      "a committed number reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string content = input.ConsumeRandomLengthString();
    const QString value = QString::fromStdString(input.ConsumeRandomLengthString(64));
    const QString newSection = QString::fromStdString(input.ConsumeRandomLengthString(16));
    const QString newKey = QString::fromStdString(input.ConsumeRandomLengthString(16));
    // One change per input keeps the runs fast; the search reaches every kind in turn.
    enum class Change { WriteExisting, WriteNew, Delete, Erase, Batch, kMaxValue = Batch };
    const auto change = input.ConsumeEnum<Change>();
    const auto pick = input.ConsumeIntegral<std::uint16_t>();

    const QString& path = fuzz::scratchFile();
    fuzz::writeScratchFile(QByteArray::fromStdString(content));
    const std::vector<Entry> entries = readAll(path);
    const Entry* chosen = entries.empty() ? nullptr : &entries[pick % entries.size()];

    switch (change) {
        case Change::WriteExisting:
            if (chosen) {
                checkWrite(path, entries, chosen->section, chosen->key, value,
                           writable(chosen->section, chosen->key));
                break;
            }
            [[fallthrough]];
        case Change::WriteNew:
            checkWrite(path, entries, newSection, newKey, value, false);
            break;
        case Change::Delete:
            if (chosen) checkDelete(path, entries, *chosen);
            break;
        case Change::Erase:
            if (chosen) checkErase(path, entries, chosen->section);
            break;
        case Change::Batch:
            checkBatch(path, newSection, newKey, value);
            break;
    }
    return 0;
}
