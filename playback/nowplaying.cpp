#include "playback/nowplaying.h"

#include <QStringDecoder>
#include <algorithm>

namespace playback {
namespace {

// "StreamTitle=" and the opening apostrophe.
constexpr qsizetype kTitleStartOffset = 13;

bool isRemovedFromTitle(char32_t c) {
    return c == U'/' || c == U':' || c == U'\\';
}

}  // namespace

QString decodeMetadata(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    QStringDecoder cp1251("windows-1251", QStringDecoder::Flag::Stateless);
    if (!cp1251.isValid()) return text;
    return cp1251.decode(bytes);
}

std::optional<QString> extractTitle(const QByteArray& metadata) {
    const qsizetype zero = metadata.indexOf('\0');
    const QByteArray block = zero < 0 ? metadata : metadata.left(zero);

    const qsizetype marker = block.indexOf("StreamTitle=");
    if (marker < 0) return std::nullopt;

    // The markers are ASCII, so their byte positions hold in either encoding; the title's
    // bytes are decoded on their own, so the character dropped in front of the ";" is a
    // whole character even when it takes several bytes.
    const qsizetype start = marker + kTitleStartOffset;
    const qsizetype semicolon = block.indexOf(';');
    if (semicolon < 0 || semicolon - start <= 0) return QString();

    const std::u32string characters =
        decodeMetadata(block.mid(start, semicolon - start)).toStdU32String();
    // Built character by character: QString::fromStdU32String() would take a U+FEFF that a
    // removed character left at the front for a byte order mark and drop it.
    QString title;
    title.reserve(qsizetype(characters.size()));
    for (std::size_t i = 0; i + 1 < characters.size(); ++i)
        if (!isRemovedFromTitle(characters[i])) title.append(QStringView(QChar::fromUcs4(characters[i])));
    return title;
}

TitleRead readTitle(const std::optional<std::string>& metadata) {
    if (!metadata) return {TitleRead::Kind::NoMetadata, {}};
    const std::optional<QString> title =
        extractTitle(QByteArray(metadata->data(), qsizetype(metadata->size())));
    if (!title) return {TitleRead::Kind::NoStreamTitle, {}};
    return {TitleRead::Kind::Title, *title};
}

TitleDisplay titleDisplay(const TitleRead& read, bool balloonOption) {
    switch (read.kind) {
        case TitleRead::Kind::NoMetadata:
            return {std::nullopt, QString::fromUtf8(kNoTitleTooltip), false};
        case TitleRead::Kind::NoStreamTitle:
            return {};
        case TitleRead::Kind::Title:
            break;
    }
    return {read.title, read.title, balloonOption};
}

int scrollLeft(int left, int labelWidth, int windowWidth) {
    const int next = left - 1;
    return next + labelWidth < 0 ? windowWidth : next;
}

int scrollLeftAfter(int left, int labelWidth, int windowWidth, qint64 ticks) {
    if (ticks <= 0)
        return left;
    // Ticks until the label has left the page (its last position is -labelWidth) and the
    // tick after that, which brings it to the right edge.
    const qint64 untilWrap = std::max<qint64>(1, qint64(left) + labelWidth + 1);
    if (ticks < untilWrap)
        return int(left - ticks);
    // From the right edge the label goes round one cycle of windowWidth + labelWidth + 1
    // positions, over and over.
    const qint64 cycle = qint64(windowWidth) + labelWidth + 1;
    return int(windowWidth - (ticks - untilWrap) % cycle);
}

}  // namespace playback
