// The now-playing title read from a metadata block as a stream sends it: any bytes, any
// encoding, markers missing, doubled or cut.

#include <QByteArray>
#include <QString>

#include "fuzz/property.h"
#include "playback/nowplaying.h"

using namespace playback;

// Each property is checked on every input, and fuzz::require aborts on the first one broken, so
// libFuzzer keeps that input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString text = decodeMetadata(bytes);
    fuzz::require(text.size() <= bytes.size(), "one byte gives at most one character");
    fuzz::require(text.isValidUtf16(), "decoded text is whole characters");

    // Only the bytes before the first zero byte count, so "\0StreamTitle='x';" must give no title.
    const qsizetype zero = bytes.indexOf('\0');
    const bool marked = (zero < 0 ? bytes : bytes.left(zero)).contains("StreamTitle=");
    const std::optional<QString> title = extractTitle(bytes);
    fuzz::require(title.has_value() == marked, "a title exactly when the block has the marker");
    if (title) {
        // The title is strictly shorter than its block, since the block holds at least the 12-byte
        // marker.
        fuzz::require(title->size() < bytes.size(), "the title is shorter than its block");
        fuzz::require(title->isValidUtf16(), "the title is whole characters");
        for (const char16_t removed : {u'/', u':', u'\\', u';', u'\0'})
            fuzz::require(!title->contains(QChar(removed)), "no / : \\ ; or zero in the title");
    }

    // The length is passed explicitly, so zero bytes reach readTitle as part of the text.
    const TitleRead read = readTitle(std::string(bytes.constData(), std::size_t(bytes.size())));
    fuzz::require(read.kind == (marked ? TitleRead::Kind::Title : TitleRead::Kind::NoStreamTitle),
                  "the refresh's reading follows the marker");
    // A block without a title must read as an empty QString.
    fuzz::require(read.title == title.value_or(QString()), "the refresh reads the same title");
    return 0;
}
