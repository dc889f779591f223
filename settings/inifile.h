#pragma once
// The player's INI files (Config.ini, favorites.ini, Mystation.ini, Equalizer.ini and the
// video channel list). Every call opens the file by name: there is no cached copy, and every
// write replaces the whole file through a temporary file and a rename, so an interrupted
// write leaves either the old or the new file.
//
// A batch gathers writes in memory and replaces the file once at its commit, so a save of
// many keys is one temporary file and one rename: a kill at any moment leaves the old file or
// the new one, whole. While a batch is open, every IniFile of that path reads and writes it
// (the windows' saves at the program's end thus make one replacement of Config.ini); a batch
// begun inside another joins it, and the outermost commit writes. Batches are opened and
// committed on the GUI thread, where the settings are written.
//
// Format: "[Section]" lines open sections, "Key=Value" lines follow. Section and key names
// match without regard to case. Writing a key replaces its line in place, or appends it to
// its section (appending the section when needed); other lines stay as they are. The file
// is UTF-8; a value that is not valid UTF-8 is read as Windows-1251.

#include <QString>
#include <QList>
#include <QStringList>
#include <utility>

#include <memory>

namespace settings {

namespace detail {
struct IniBatch;
}

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& def) const;
    // A value that is not a whole decimal number (optional leading minus) reads as `def`.
    int readInteger(const QString& section, const QString& key, int def) const;
    // A valid integer: true when non-zero. Anything else reads as `def`.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Each write returns false when the file could not be replaced.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);  // "1" / "0"

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList readSections() const;
    QStringList readSection(const QString& section) const;  // its keys, in file order
    // Its keys with their values, in file order, read in one pass: a reader of many keys
    // does not parse the file once per key. A key written twice keeps its first value, as
    // readString() reads it.
    QList<std::pair<QString, QString>> readSectionValues(const QString& section) const;
    bool eraseSection(const QString& section);
    bool deleteKey(const QString& section, const QString& key);

    // Writes from here on change only a copy in memory that reads see too; commitBatch()
    // replaces the file with it (false when that fails, or when the file could not be read:
    // the old file then stays). A batch never committed is dropped once every IniFile that
    // began it is gone. Inside a batch of the same path that another IniFile began, both only
    // join it: the outer commit writes.
    void beginBatch();
    bool commitBatch();

private:
    // The batch this file's reads and writes go to: its own, or the open batch of its path.
    std::shared_ptr<detail::IniBatch> batch() const;

    QString m_path;
    std::shared_ptr<detail::IniBatch> m_batch;
    bool m_batchOwner = false;
};

// Reads an integer and moves it to the nearest end of [min, max].
int readClamped(const IniFile& ini, const QString& section, const QString& key, int def, int min,
                int max);

}  // namespace settings
