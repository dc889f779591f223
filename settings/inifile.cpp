#include "settings/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace settings {
namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// One line of the file as it was read. `raw` keeps the exact bytes with the line end, so
// that a write reproduces every line it does not touch byte for byte.
struct Line {
    enum class Kind { Other, Section, Key };
    QByteArray raw;
    Kind kind = Kind::Other;
    QString name;   // section name or key name
    QString value;  // keys only, trimmed
    bool utf8 = true;  // read as UTF-8; false: as Windows-1251
};

struct Document {
    bool exists = false;
    // The file is there but could not be read: writing would replace it with the one key
    // written and lose every other line, so writes are refused.
    bool unreadable = false;
    QByteArray bom;
    QByteArray eol = "\n";
    std::vector<Line> lines;
};

// A name in the file (trimmed when read) against a name asked for. The one asked for counts
// without the blanks around it too, as a write stores it: otherwise a key written as "Name "
// would never be found again, and every later write would add another copy of it.
bool sameName(const QString& inFile, const QString& asked) {
    return inFile.compare(asked.trimmed(), Qt::CaseInsensitive) == 0;
}

// Files written here are UTF-8; files brought from the original platform are Windows-1251.
// A line decides for itself, so one foreign value does not spoil the others.
class LineDecoder {
public:
    // `isUtf8` tells which of the two the line was read as.
    QString decode(const QByteArray& bytes, bool& isUtf8) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        isUtf8 = !utf8.hasError() || !windows1251().isValid();
        return isUtf8 ? text : fromWindows1251(bytes);
    }

    QString fromWindows1251(const QByteArray& bytes) { return windows1251().decode(bytes); }

private:
    // Made on the first foreign line only: the Windows-1251 converter brings in ICU's
    // converters, about a megabyte that a player with UTF-8 files never needs.
    QStringDecoder& windows1251() {
        if (!m_cp1251) m_cp1251.emplace("windows-1251", QStringDecoder::Flag::Stateless);
        return *m_cp1251;
    }

    std::optional<QStringDecoder> m_cp1251;
};

Line parseLine(QByteArray raw, LineDecoder& decoder) {
    Line line;
    QByteArray content = raw;
    while (content.endsWith('\n') || content.endsWith('\r')) content.chop(1);
    line.raw = std::move(raw);

    const QString text = decoder.decode(content, line.utf8).trimmed();
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close > 0) {
            line.kind = Line::Kind::Section;
            line.name = text.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (text.startsWith(u';')) return line;
    const qsizetype eq = text.indexOf(u'=');
    if (eq <= 0) return line;
    line.name = text.left(eq).trimmed();
    if (line.name.isEmpty()) return line;
    line.kind = Line::Kind::Key;
    line.value = text.mid(eq + 1).trimmed();
    return line;
}

Document load(const QString& path) {
    Document doc;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        doc.unreadable = QFileInfo::exists(path);
        return doc;
    }
    doc.exists = true;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        doc.unreadable = true;
        return doc;
    }
    if (bytes.startsWith(kBom)) {
        doc.bom = kBom;
        bytes.remove(0, kBom.size());
    }
    LineDecoder decoder;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        doc.lines.push_back(parseLine(bytes.mid(start, end - start), decoder));
        start = end;
    }
    // New lines follow the file's own line ends.
    if (!doc.lines.empty() && doc.lines.front().raw.endsWith("\r\n")) doc.eol = "\r\n";
    return doc;
}

// Walks the lines, calling f(index, line) for every key line of `section`, in file order,
// across all blocks of that section.
template <typename F>
void forEachKeyIn(const Document& doc, const QString& section, F f) {
    bool inSection = false;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const Line& line = doc.lines[i];
        if (line.kind == Line::Kind::Section)
            inSection = sameName(line.name, section);
        else if (inSection && line.kind == Line::Kind::Key)
            f(i, line);
    }
}

std::optional<std::size_t> findKey(const Document& doc, const QString& section,
                                   const QString& key) {
    std::optional<std::size_t> found;
    forEachKeyIn(doc, section, [&](std::size_t i, const Line& line) {
        if (!found && sameName(line.name, key)) found = i;
    });
    return found;
}

// Index just past the last non-blank line of the first block of `section`, or nothing when
// the section is absent.
std::optional<std::size_t> sectionEnd(const Document& doc, const QString& section) {
    std::optional<std::size_t> end;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const Line& line = doc.lines[i];
        if (line.kind == Line::Kind::Section) {
            if (end) break;
            if (sameName(line.name, section)) end = i + 1;
        } else if (end && !line.raw.trimmed().isEmpty()) {
            end = i + 1;
        }
    }
    return end;
}

QByteArray serialize(const Document& doc) {
    QByteArray out = doc.bom;
    for (const Line& line : doc.lines) out += line.raw;
    return out;
}

void terminate(Line& line, const QByteArray& eol) {
    if (!line.raw.endsWith('\n')) line.raw += eol;
}

// A line written now, parsed as a later read would parse it: a batch reads its own writes.
Line makeLine(const QByteArray& raw) {
    LineDecoder decoder;
    return parseLine(raw, decoder);
}

// A line break inside a value would end the line early and let the rest of the value be read
// as keys of its own, so it is stored as a space.
QByteArray encodeValue(const QString& value) {
    QString flat = value;
    flat.replace(u'\r', u' ');
    flat.replace(u'\n', u' ');
    return flat.toUtf8();
}

bool hasLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

// Names that the file could not give back as written are refused.
bool validNames(const QString& section, const QString& key) {
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    return !s.isEmpty() && !k.isEmpty() && !s.contains(u']') && !hasLineBreak(section) &&
           !k.contains(u'=') && !k.startsWith(u'[') && !k.startsWith(u';') && !hasLineBreak(key);
}

// Replaces the file through a temporary file and a rename, so that an interrupted write leaves
// the old file whole. An unchanged file is not rewritten, and a missing one that nothing was
// written to is not made.
bool store(const QString& path, const Document& before, const Document& after) {
    if (before.unreadable) return false;
    const QByteArray bytes = serialize(after);
    if (bytes == serialize(before) && (before.exists || after.lines.empty())) return true;
    QSaveFile file(path);
    // Unbuffered, so that a short write (disk full, file size limit) shows in write()'s
    // result: buffered, QSaveFile flushes the rest in commit() and can commit a truncated file
    // as a success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    // Without a commit the temporary file is discarded and the old file stays in place.
    if (file.write(bytes) != bytes.size()) return false;
    return file.commit();
}

std::optional<int> parseInteger(const QString& text) {
    QStringView digits(text);
    const bool negative = digits.startsWith(u'-');
    if (negative) digits = digits.mid(1);
    if (digits.isEmpty()) return std::nullopt;
    // The magnitude of INT_MIN; anything beyond it cannot be an int either way.
    constexpr qint64 kLimit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > kLimit) return std::nullopt;
    }
    if (negative) return int(-magnitude);
    if (magnitude == kLimit) return std::nullopt;
    return int(magnitude);
}

}  // namespace

namespace detail {

// The file as it was when the batch began, and as the batch's writes left it.
struct IniBatch {
    Document before;
    Document after;
};

}  // namespace detail

namespace {

// The open batches by file, held by the IniFile objects that began or joined them: a batch
// whose holders are all gone is no longer found.
class OpenBatches {
public:
    std::shared_ptr<detail::IniBatch> find(const QString& path) {
        std::lock_guard lock(m_mutex);
        const auto it = m_batches.find(key(path));
        return it != m_batches.end() ? it->second.lock() : nullptr;
    }
    void open(const QString& path, const std::shared_ptr<detail::IniBatch>& batch) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_batches, [](const auto& entry) { return entry.second.expired(); });
        m_batches[key(path)] = batch;
    }
    void close(const QString& path) {
        std::lock_guard lock(m_mutex);
        m_batches.erase(key(path));
    }

private:
    static QString key(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

    std::mutex m_mutex;
    std::map<QString, std::weak_ptr<detail::IniBatch>> m_batches;
};

OpenBatches& openBatches() {
    static OpenBatches batches;
    return batches;
}

// The document a call works on: the open batch's own, read in place, or the file loaded for
// this call alone. A batch's reads do not copy its document: a batch of sixty keys would
// otherwise copy every line sixty times. Holding the batch keeps its document alive.
class Current {
public:
    Current(const QString& path, std::shared_ptr<detail::IniBatch> batch)
        : m_batch(std::move(batch)), m_loaded(m_batch ? Document() : load(path)) {}
    const Document& operator*() const { return m_batch ? m_batch->after : m_loaded; }
    const Document* operator->() const { return &**this; }

private:
    std::shared_ptr<detail::IniBatch> m_batch;
    Document m_loaded;
};

// `before` may be the batch's own document: it is not read once the batch holds `after`.
bool replace(const QString& path, detail::IniBatch* batch, const Document& before, Document after) {
    if (!batch)
        return store(path, before, after);
    if (before.unreadable)
        return false;
    batch->after = std::move(after);
    return true;
}

}  // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

std::shared_ptr<detail::IniBatch> IniFile::batch() const {
    return m_batch ? m_batch : openBatches().find(m_path);
}

void IniFile::beginBatch() {
    if (m_batch)
        return;
    m_batch = openBatches().find(m_path);
    m_batchOwner = !m_batch;
    if (!m_batchOwner)
        return;
    const Document doc = load(m_path);
    m_batch = std::make_shared<detail::IniBatch>(detail::IniBatch{doc, doc});
    openBatches().open(m_path, m_batch);
}

bool IniFile::commitBatch() {
    if (!m_batch)
        return true;
    const std::shared_ptr<detail::IniBatch> batch = std::move(m_batch);
    if (!m_batchOwner)
        return !batch->before.unreadable;
    openBatches().close(m_path);
    return store(m_path, batch->before, batch->after);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Current doc(m_path, batch());
    const auto at = findKey(*doc, section, key);
    return at ? doc->lines[*at].value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const Current doc(m_path, batch());
    const auto at = findKey(*doc, section, key);
    if (!at) return def;
    return parseInteger(doc->lines[*at].value).value_or(def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    const Current doc(m_path, batch());
    const auto at = findKey(*doc, section, key);
    if (!at) return def;
    const auto value = parseInteger(doc->lines[*at].value);
    return value ? *value != 0 : def;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    if (!validNames(section, key)) return false;
    const Current current(m_path, batch());
    const Document& before = *current;
    Document after = before;
    const QByteArray encoded = encodeValue(value);

    if (const auto at = findKey(after, section, key)) {
        // Keep the key as the file spells it, and the line's own end.
        Line& line = after.lines[*at];
        const qsizetype eq = line.raw.indexOf('=');
        QByteArray end = line.raw.endsWith("\r\n") ? QByteArray("\r\n")
                         : line.raw.endsWith('\n') ? QByteArray("\n")
                                                   : QByteArray();
        // A line is read as UTF-8 or as Windows-1251 as a whole. A line read as Windows-1251
        // gets its key in UTF-8, like the value after it: kept as it was, the key would make
        // the next read take the new value for Windows-1251 letters, or (when its bytes are
        // valid UTF-8 and only the old value was not) change the key's name.
        QByteArray keyPart = line.raw.left(eq + 1);
        if (!line.utf8) keyPart = LineDecoder().fromWindows1251(keyPart).toUtf8();
        line = makeLine(keyPart + encoded + end);
    } else {
        const QByteArray keyLine = key.trimmed().toUtf8() + '=' + encoded + after.eol;
        if (const auto end = sectionEnd(after, section)) {
            terminate(after.lines[*end - 1], after.eol);
            after.lines.insert(after.lines.begin() + qsizetype(*end), makeLine(keyLine));
        } else {
            if (!after.lines.empty()) terminate(after.lines.back(), after.eol);
            after.lines.push_back(makeLine('[' + section.trimmed().toUtf8() + ']' + after.eol));
            after.lines.push_back(makeLine(keyLine));
        }
    }
    return replace(m_path, batch().get(), before, std::move(after));
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value) {
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value) {
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const {
    const Current doc(m_path, batch());
    return std::any_of(doc->lines.begin(), doc->lines.end(), [&](const Line& line) {
        return line.kind == Line::Kind::Section && sameName(line.name, section);
    });
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    return findKey(*Current(m_path, batch()), section, key).has_value();
}

QStringList IniFile::readSections() const {
    const Current doc(m_path, batch());
    QStringList names;
    for (const Line& line : doc->lines) {
        if (line.kind == Line::Kind::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    }
    return names;
}

QStringList IniFile::readSection(const QString& section) const {
    QStringList keys;
    forEachKeyIn(*Current(m_path, batch()), section, [&](std::size_t, const Line& line) {
        if (!keys.contains(line.name, Qt::CaseInsensitive)) keys.append(line.name);
    });
    return keys;
}

QList<std::pair<QString, QString>> IniFile::readSectionValues(const QString& section) const {
    QList<std::pair<QString, QString>> values;
    QStringList seen;
    forEachKeyIn(*Current(m_path, batch()), section, [&](std::size_t, const Line& line) {
        if (seen.contains(line.name, Qt::CaseInsensitive)) return;
        seen.append(line.name);
        values.append({line.name, line.value});
    });
    return values;
}

bool IniFile::eraseSection(const QString& section) {
    const Current current(m_path, batch());
    const Document& before = *current;
    if (!before.exists) return !before.unreadable;
    Document after = before;
    after.lines.clear();
    bool inSection = false;
    for (const Line& line : before.lines) {
        if (line.kind == Line::Kind::Section) inSection = sameName(line.name, section);
        if (!inSection) after.lines.push_back(line);
    }
    return replace(m_path, batch().get(), before, std::move(after));
}

bool IniFile::deleteKey(const QString& section, const QString& key) {
    const Current current(m_path, batch());
    const Document& before = *current;
    if (!before.exists) return !before.unreadable;
    // Every copy goes, so that a duplicate further down does not take the deleted key's place.
    std::vector<std::size_t> doomed;
    forEachKeyIn(before, section, [&](std::size_t i, const Line& line) {
        if (sameName(line.name, key)) doomed.push_back(i);
    });
    Document after = before;
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        after.lines.erase(after.lines.begin() + qsizetype(*it));
    return replace(m_path, batch().get(), before, std::move(after));
}

int readClamped(const IniFile& ini, const QString& section, const QString& key, int def, int min,
                int max) {
    const int value = ini.readInteger(section, key, def);
    return std::max(min, std::min(value, max));
}

}  // namespace settings
