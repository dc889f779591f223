#include "recording/names.h"

#include <string_view>

namespace recording {
namespace {

bool isDropped(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))  // C0, DEL, C1
        return true;
    if (c >= 0xD800 && c <= 0xDFFF)  // an unpaired surrogate (paired ones are decoded)
        return true;
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)  // non-characters
        return true;
    // Bidirectional embeddings, overrides and isolates, and the byte order mark.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool isRefusedInNames(char32_t c) {
    return std::u32string_view(U"\"*/:<>?\\|").find(c) != std::u32string_view::npos;
}

int utf8Bytes(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Walks the text as code points, so that a surrogate pair is seen as one character and a
// lone surrogate as a character of its own.
template <typename Keep>
std::u32string codePoints(const QString& text, Keep keep) {
    std::u32string out;
    out.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (keep(c)) out.push_back(c);
    }
    return out;
}

bool isBlank(char32_t c) {
    return QChar::isSpace(c);
}

}  // namespace

QString plainText(const QString& text) {
    return QString::fromStdU32String(codePoints(text, [](char32_t c) { return !isDropped(c); }));
}

QString safeName(const QString& text) {
    std::u32string name =
        codePoints(text, [](char32_t c) { return !isDropped(c) && !isRefusedInNames(c); });

    int bytes = 0;
    std::size_t fits = 0;
    while (fits < name.size() && bytes + utf8Bytes(name[fits]) <= kMaxNameBytes)
        bytes += utf8Bytes(name[fits++]);
    name.resize(fits);

    // Trimmed after the cut, which may leave a blank or a dot at the end.
    std::size_t first = 0;
    while (first < name.size() && (isBlank(name[first]) || name[first] == U'.')) ++first;
    std::size_t last = name.size();
    while (last > first && (isBlank(name[last - 1]) || name[last - 1] == U'.')) --last;
    name = name.substr(first, last - first);

    return name.empty() ? QString::fromUtf8(kUntitled) : QString::fromStdU32String(name);
}

SongNames splitTitle(const QString& title) {
    const QString text = plainText(title);
    const qsizetype dash = text.indexOf(QStringLiteral(" - "));
    if (dash < 0) return {QString(), text.trimmed()};
    return {text.left(dash).trimmed(), text.mid(dash + 3).trimmed()};
}

}  // namespace recording
