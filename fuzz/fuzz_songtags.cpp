// Song titles inside a stream's data: Vorbis comments (Ogg Vorbis, Opus, FLAC) and ID3v2 tags
// (HLS segments) of any bytes, and the metadata block made of them, which must reach the
// title rule as the same text, whatever the tags hold.
//
// The input's first byte chooses the format; the rest is the comment structure or the tag.

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

#include "audio/net/songtags.h"
#include "fuzz/property.h"
#include "playback/nowplaying.h"

using namespace audio::net;

namespace {

void checkBlock(const SongTags& tags) {
    const std::string block = streamTitleBlock(tags);
    fuzz::require(block.starts_with("StreamTitle='") && block.ends_with("';"), "the block is framed");
    fuzz::require(block.find(';') == block.size() - 1, "the block's only ; ends it");
    for (const char c : block)
        fuzz::require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "no control character");

    // The title rule gets the text inside the frame back, with its own removals only.
    const std::string text = block.substr(13, block.size() - 15);
    const bool both = !tags.artist.empty() && !tags.title.empty();
    fuzz::require(text.size() == tags.artist.size() + tags.title.size() + (both ? 3 : 0),
                  "the block holds artist and title whole");
    QString expected = playback::decodeMetadata(QByteArray::fromStdString(text));
    expected.remove(u'/').remove(u':').remove(u'\\');
    const playback::TitleRead read = playback::readTitle(block);
    fuzz::require(read.kind == playback::TitleRead::Kind::Title && read.title == expected,
                  "the title rule reads the tags' text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    SongTags tags;
    if (data[0] & 1) {
        const auto total = id3v2Size(bytes);
        if (total) fuzz::require(*total >= 10, "a tag holds at least its header");
        tags = parseId3v2(bytes);
        if (!total) fuzz::require(tags.empty(), "no tag, no titles");
    } else {
        tags = parseVorbisComment(bytes);
        fuzz::require(tags.artist.size() + tags.title.size() <= bytes.size(), "titles come from the bytes");
    }
    checkBlock(tags);
    return 0;
}
