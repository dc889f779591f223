// Titles inside the stream's own data: the comment header of every link of chained Ogg
// Vorbis, Opus and FLAC made by ffmpeg, found at every way the network may cut the body and
// placed before that link's audio; native FLAC; timed ID3 in a transport stream; ID3v2 and
// Vorbis comment fields in their encodings; HLS playlists.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "audio/net/hlsplaylist.h"
#include "audio/net/songtags.h"
#include "audio/net/streamtags.h"

using namespace audio::net;

namespace {

// Returns the whole file, or an empty string when it cannot be opened, so callers check for
// emptiness instead of an error.
std::string readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Three seconds of tone in `codec`, tagged; empty when ffmpeg fails.
std::string encoded(const QString& dir, const QString& codec, const QString& format, const QString& artist,
                    const QString& title, int hz) {
    // With `dir` "/t", codec "libvorbis", 440 Hz and format "ogg" this gives
    // "/t/libvorbis-440.ogg", so each link of one test gets its own file.
    const QString path = QStringLiteral("%1/%2-%3.%4").arg(dir, codec).arg(hz).arg(format);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=%1:duration=3").arg(hz), QStringLiteral("-ac"),
                     QStringLiteral("2"), QStringLiteral("-c:a"), codec};
    // Metadata options are added only for non-empty values, so a link made with neither artist nor
    // title carries no such fields at all.
    if (!artist.isEmpty()) args << QStringLiteral("-metadata") << QStringLiteral("artist=") + artist;
    if (!title.isEmpty()) args << QStringLiteral("-metadata") << QStringLiteral("title=") + title;
    args << QStringLiteral("-f") << format << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // A run that is still going after 30 s or exits non-zero yields an empty string, which every
    // caller checks with QVERIFY before using it.
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) return {};
    return readAll(path);
}

// Entries at the same index in `offsets` and `blocks` describe the same tag.
struct Found {
    std::vector<std::size_t> offsets;  // in the whole body
    std::vector<std::string> blocks;
};

// Feeds `body` in slices of `chunk` bytes (the last may be shorter) to one scanner, which keeps
// its state between feeds. Each tag's offset within its slice becomes an offset in the whole body
// by adding the slice start: with chunk 7, a tag at offset 3 of the slice starting at 14 is
// recorded at 17.
Found scanInChunks(TagScanner& scanner, const std::string& body, std::size_t chunk) {
    Found result;
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        const std::size_t n = std::min(chunk, body.size() - at);
        // A fresh vector per feed, so only this slice's tags are shifted by this slice's start.
        std::vector<FoundTag> found;
        scanner.feed(reinterpret_cast<const std::uint8_t*>(body.data()) + at, n, found);
        for (const FoundTag& tag : found) {
            result.offsets.push_back(at + tag.offset);
            result.blocks.push_back(tag.block);
        }
    }
    return result;
}

// Transport stream packets by hand: a programme association, a programme map with one AAC
// stream and one timed metadata stream, and a PES of that stream carrying `id3`.
std::string tsPacket(unsigned pid, bool unitStart, std::string payload) {
    // The 188-byte packet starts with sync byte 0x47; the 13-bit PID is split across bytes 1 and
    // 2, with the payload-unit-start bit above it.
    std::string p(4, '\0');
    p[0] = 0x47;
    p[1] = static_cast<char>((unitStart ? 0x40 : 0) | (pid >> 8 & 0x1F));
    p[2] = static_cast<char>(pid & 0xFF);
    // 188 bytes minus the 4-byte header.
    const std::size_t room = 184;
    if (payload.size() < room) {
        // Adaptation field stuffing fills the packet.
        p[3] = 0x30;
        // The adaptation field's length byte takes one of the free bytes. A 20-byte payload leaves
        // 184 - 20 - 1 = 163 bytes after it: one flags byte of zero and 162 stuffing bytes of
        // 0xFF.
        const std::size_t stuffing = room - payload.size() - 1;
        p += static_cast<char>(stuffing);
        // With 183 bytes of payload the length is 0 and no flags byte follows.
        if (stuffing > 0) p += '\0' + std::string(stuffing - 1, '\xFF');
    } else {
        // Payload only; anything past 184 bytes is cut by the substr below.
        p[3] = 0x10;
    }
    return p + payload.substr(0, room);
}

// Appends four zero bytes where the CRC goes and prepends a zero pointer field, so the section
// begins right after it.
std::string section(std::string body) {
    body.append(4, '\0');  // checksum: not checked
    return std::string(1, '\0') + body;
}

// One segment: PAT, PMT, `audioPackets` AAC packets of 'a', the PES carrying `id3` in 184-byte
// pieces with unit start only on the first, then as many AAC packets of 'b'. The tag thus sits
// between audio packets, and the tests can check where it is reported.
std::string transportStreamWithId3(const std::string& id3, std::size_t audioPackets) {
    std::string pat("\x00\xB0\x0D\x00\x01\xC1\x00\x00\x00\x01\xF0\x00", 12);  // programme 1 -> PMT 0x1000
    std::string pmt("\x02\xB0\x17\x00\x01\xC1\x00\x00\xE1\x00\xF0\x00"       // PCR 0x100, no info
                    "\x0F\xE1\x00\xF0\x00"                                     // AAC on 0x100
                    "\x15\xE1\x02\xF0\x00", 22);                               // metadata on 0x102
    std::string ts = tsPacket(0, true, section(pat)) + tsPacket(0x1000, true, section(pmt));
    for (std::size_t i = 0; i < audioPackets; ++i) ts += tsPacket(0x100, i == 0, std::string(184, 'a'));
    std::string pes("\x00\x00\x01\xBD", 4);
    // The PES length counts everything after the length field: the eight header bytes appended
    // next, plus the tag.
    const std::size_t length = 8 + id3.size();
    pes += static_cast<char>(length >> 8);
    pes += static_cast<char>(length & 0xFF);
    pes += std::string("\x84\x80\x05\x21\x00\x01\x00\x01", 8);  // PTS only
    pes += id3;
    // The last piece may be shorter than 184 bytes; tsPacket fills the rest with stuffing.
    for (std::size_t at = 0; at < pes.size(); at += 184) ts += tsPacket(0x102, at == 0, pes.substr(at, 184));
    for (std::size_t i = 0; i < audioPackets; ++i) ts += tsPacket(0x100, false, std::string(184, 'b'));
    return ts;
}

// An ID3v2 frame (version 2.3 or 2.4 sizes) holding `value` after its encoding byte.
std::string frame(const char* id, int major, char encoding, const std::string& value) {
    // The frame size counts the encoding byte as well as the value.
    const std::size_t size = value.size() + 1;
    std::string f(id, 4);
    // 2.4 sizes are synchsafe, four 7-bit groups; 2.3 sizes are plain big-endian. Size 200 gives
    // bytes 00 00 01 48 in 2.4 and 00 00 00 C8 in 2.3.
    if (major == 4) {
        for (int shift : {21, 14, 7, 0}) f += static_cast<char>(size >> shift & 0x7F);
    } else {
        for (int shift : {24, 16, 8, 0}) f += static_cast<char>(size >> shift & 0xFF);
    }
    f += std::string(2, '\0');
    return f + encoding + value;
}

// Ten-byte header: "ID3", major version, revision 0, flags, then the frames' size, always
// synchsafe whatever `major` is. For major 2 the caller passes 2.2 frames ready-made.
std::string id3(int major, const std::string& frames, char flags = 0) {
    std::string tag("ID3", 3);
    tag += static_cast<char>(major);
    tag += '\0';
    tag += flags;
    for (int shift : {21, 14, 7, 0}) tag += static_cast<char>(frames.size() >> shift & 0x7F);
    return tag + frames;
}

// Only the comment body: vendor length and "vendor", field count, then each field after its
// length, all lengths as little-endian 32-bit values.
std::string vorbisComment(const std::vector<std::string>& fields) {
    const auto le32 = [](std::size_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
        return s;
    };
    std::string out = le32(6) + "vendor" + le32(fields.size());
    for (const std::string& f : fields) out += le32(f.size()) + f;
    return out;
}

}  // namespace

class StreamTagsTest : public QObject {
    Q_OBJECT

private slots:
    // Every test writes its encoded files here, so an invalid directory fails them all.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void chainedOgg_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("format");
        QTest::newRow("Vorbis") << QStringLiteral("libvorbis") << QStringLiteral("ogg");
        QTest::newRow("Opus") << QStringLiteral("libopus") << QStringLiteral("opus");
        QTest::newRow("FLAC in Ogg") << QStringLiteral("flac") << QStringLiteral("ogg");
    }
    // Each link's title, once per link, at whatever size the body arrives in, sitting after
    // the end of the previous link and before the link's audio (its headers are a few
    // kilobytes at most; the audio is tens of kilobytes). A link without titles clears.
    void chainedOgg() {
        QFETCH(QString, codec);
        QFETCH(QString, format);
        // The ';' in the title is expected back as ',' in the block below, and the two names are
        // joined with " - ".
        const std::string first = encoded(m_dir.path(), codec, format, QStringLiteral("Кино"),
                                          QStringLiteral("Группа крови; live"), 440);
        const std::string second = encoded(m_dir.path(), codec, format, QString(), QStringLiteral("Second"), 660);
        // The third link has neither field; its expected empty title clears the second link's.
        const std::string third = encoded(m_dir.path(), codec, format, QString(), QString(), 880);
        QVERIFY(!first.empty() && !second.empty() && !third.empty());
        const std::string body = first + second + third;
        // One byte, an odd size that cuts headers and pages anywhere, 4096 and the whole body at
        // once. A new scanner for each size keeps runs independent.
        for (const std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(4096), body.size()}) {
            // The scanner is chosen from the content type and the body's first four bytes.
            const auto scanner = tagScannerFor("audio/ogg", body.substr(0, 4));
            QVERIFY(scanner);
            const Found found = scanInChunks(*scanner, body, chunk);
            QCOMPARE(found.blocks, std::vector<std::string>({"StreamTitle='Кино - Группа крови, live';",
                                                              "StreamTitle='Second';", "StreamTitle='';"}));
            // The first title must come within the first link's first 8192 bytes; on failure the
            // message shows the offset.
            QVERIFY2(found.offsets[0] < 8192, QByteArray::number(qulonglong(found.offsets[0])));
            // Strictly after the previous link's last byte, and within 8192 bytes of it.
            QVERIFY(found.offsets[1] > first.size() && found.offsets[1] < first.size() + 8192);
            const std::size_t thirdStart = first.size() + second.size();
            QVERIFY(found.offsets[2] > thirdStart && found.offsets[2] < thirdStart + 8192);
        }
    }

    void damagedOgg() {
        const std::string link = encoded(m_dir.path(), QStringLiteral("libvorbis"), QStringLiteral("ogg"),
                                         QStringLiteral("A"), QStringLiteral("T"), 440);
        const std::string other = encoded(m_dir.path(), QStringLiteral("libvorbis"), QStringLiteral("ogg"),
                                          QStringLiteral("B"), QStringLiteral("U"), 660);
        QVERIFY(!link.empty() && !other.empty());
        // Joined in the middle of a link: no headers, no title. Then garbage with a false page
        // start, and a link whose comment page fails its checksum: its title is unknown.
        std::string spoilt = link;
        // XOR with 0x55 changes one byte of the first link's comment page, so that page's checksum
        // no longer matches.
        spoilt[200] = static_cast<char>(spoilt[200] ^ 0x55);
        // The scan starts in the second half of a link, then meets 5000 zero bytes, ten bytes that
        // start with "OggS", 30 'x' and the spoilt link. Only the last link, appended next, has a
        // readable title.
        const std::string before = link.substr(link.size() / 2) + std::string(5000, '\x00') +
                                   std::string("OggS\0\0junk", 10) + std::string(30, 'x') + spoilt;
        const std::string body = before + other;
        for (const std::size_t chunk : {std::size_t(1000), body.size()}) {
            const auto scanner = makeOggTagScanner();
            const Found found = scanInChunks(*scanner, body, chunk);
            QCOMPARE(found.blocks, std::vector<std::string>({"StreamTitle='B - U';"}));
            // The only title is reported inside the intact link, within 8192 bytes of its start.
            QVERIFY(found.offsets[0] > before.size() && found.offsets[0] < before.size() + 8192);
        }
    }

    void nativeFlac() {
        const std::string flac = encoded(m_dir.path(), QStringLiteral("flac"), QStringLiteral("flac"),
                                         QStringLiteral("Artist"), QStringLiteral("Song"), 440);
        QVERIFY(!flac.empty());
        const auto scanner = tagScannerFor("audio/flac", flac.substr(0, 4));
        QVERIFY(scanner);
        // Three-byte feeds cut each four-byte metadata block header across two feeds.
        const Found found = scanInChunks(*scanner, flac, 3);
        QCOMPARE(found.blocks, std::vector<std::string>({"StreamTitle='Artist - Song';"}));
        QVERIFY(found.offsets[0] < 8192);
        // MP3 and AAC bodies carry no such titles: no scanner.
        QVERIFY(!tagScannerFor("audio/mpeg", "\xFF\xFB\x90\x00"));
        QVERIFY(!tagScannerFor("audio/aac", "\xFF\xF1\x50\x80"));
    }

    void transportStreamId3() {
        const std::string tag = id3(4, frame("TPE1", 4, 3, "Artist") + frame("TIT2", 4, 3, "Song"));
        // Timestamps only (as most segments carry): no title.
        const std::string timestamps = id3(4, frame("PRIV", 4, 0, "com.apple.streaming.transportStreamTimestamp"));
        // Both tags fit in one PES packet each, so the two segments are equal: 2 + 3 + 1 + 3 = 9
        // packets, 1692 bytes. Only the second holds a title.
        const std::string body = transportStreamWithId3(timestamps, 3) + transportStreamWithId3(tag, 3);
        // 188 keeps each feed on packet boundaries; 1 and 1000 cut packets anywhere.
        for (const std::size_t chunk : {std::size_t(1), std::size_t(188), std::size_t(1000), body.size()}) {
            const auto scanner = makeTransportStreamTagScanner();
            const Found found = scanInChunks(*scanner, body, chunk);
            QCOMPARE(found.blocks, std::vector<std::string>({"StreamTitle='Artist - Song';"}));
            // After the first segment, by the end of its PES packet.
            const std::size_t segment = body.size() / 2;
            // With 9-packet segments, `segment` is the start of the second. Its PES packet is the
            // sixth, after PAT, PMT and three audio packets, so segment + 6 * 188 is its end.
            QVERIFY(found.offsets[0] > segment && found.offsets[0] <= segment + 6 * 188);
        }
    }

    void id3Tags_data() {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("title");
        const auto row = [](const char* name, const std::string& tag, const char* artist, const char* title) {
            QTest::newRow(name) << QByteArray::fromStdString(tag) << QString::fromUtf8(artist) << QString::fromUtf8(title);
        };
        // Title is written before artist, so the frames' order must not matter.
        row("2.4 UTF-8", id3(4, frame("TIT2", 4, 3, "Песня") + frame("TPE1", 4, 3, "Артист")), "Артист", "Песня");
        row("2.3 UTF-16 with byte order mark", id3(3, frame("TIT2", 3, 1, std::string("\xFF\xFE" "S\0o\0n\0g\0\x3D\xD8\x35\xDE", 14))),
            "", "Song😵");
        row("2.4 UTF-16 big endian", id3(4, frame("TPE1", 4, 2, std::string("\x04\x10\x04\x11", 4))), "АБ", "");
        row("ISO-8859-1", id3(3, frame("TIT2", 3, 0, "Caf\xE9")), "", "Café");
        // A NUL splits a 2.4 text frame into several values.
        row("2.4 several values: the first", id3(4, frame("TIT2", 4, 3, std::string("One\0Two", 7))), "", "One");
        // 2.2 frames have a three-letter id, a three-byte size and no flags. Size 5 is the
        // encoding byte plus "Song"; size 3 is the encoding byte plus "AB".
        row("2.2", id3(2, std::string("TT2\x00\x00\x05\x00Song", 11) + std::string("TP1\x00\x00\x03\x00" "AB", 9)), "AB",
            "Song");
        // Only the frame's first 8 bytes are kept, its id and size, so the size claims 5 bytes
        // beyond the tag's end and nothing is read.
        row("frame longer than the tag", id3(4, frame("TIT2", 4, 3, "Song").substr(0, 8)), "", "");
        // Zero bytes after the last frame are padding, not a frame.
        row("padding after the frames", id3(4, frame("TIT2", 4, 3, "Song") + std::string(40, '\0')), "", "Song");
        // Flags 0x40 mark an extended header in 2.3. Its size field says 6, and six zero bytes
        // follow before the frame.
        row("extended header", id3(3, std::string("\x00\x00\x00\x06", 4) + std::string(6, '\0') + frame("TIT2", 3, 3, "Song"), '\x40'),
            "", "Song");
        // "ID4" is not the tag's signature, so nothing is read.
        row("not ID3", std::string("ID4\x04\x00\x00\x00\x00\x00\x10", 10), "", "");
    }
    void id3Tags() {
        QFETCH(QByteArray, tag);
        QFETCH(QString, artist);
        QFETCH(QString, title);
        const SongTags tags = parseId3v2(tag.toStdString());
        QCOMPARE(QString::fromStdString(tags.artist), artist);
        QCOMPARE(QString::fromStdString(tags.title), title);
    }

    void vorbisComments() {
        // Keys match in any case, and the first of a repeated key is kept: "Title=second" is
        // ignored. ALBUM is not kept.
        SongTags tags = parseVorbisComment(vorbisComment({"artist=A", "TITLE=T", "Title=second", "ALBUM=x"}));
        QCOMPARE(tags.artist, std::string("A"));
        QCOMPARE(tags.title, std::string("T"));
        // A field that claims more bytes than there are ends the reading.
        std::string cut = vorbisComment({"ARTIST=A", "TITLE=T"});
        // Three bytes fewer leaves "TITLE=T" with 4 of the 7 bytes its length claims. The artist
        // read before it is still returned.
        cut.resize(cut.size() - 3);
        tags = parseVorbisComment(cut);
        QCOMPARE(tags.artist, std::string("A"));
        QVERIFY(tags.title.empty());
        // A vendor length far beyond the four bytes given yields no tags.
        QVERIFY(parseVorbisComment(std::string("\xFF\xFF\xFF\xFF", 4)).empty());
        // The block the title rule reads: no ";" inside, no control characters.
        QCOMPARE(streamTitleBlock({"A;B", "T\nU"}), std::string("StreamTitle='A,B - T U';"));
        // An empty artist drops the " - " separator.
        QCOMPARE(streamTitleBlock({"", "T"}), std::string("StreamTitle='T';"));
    }

    void hlsPlaylists() {
        // A plain M3U starts with #EXTM3U too; without HLS tags it is not an HLS playlist.
        QVERIFY(!isHlsPlaylist("#EXTM3U\n#EXTINF:-1,Radio\nhttp://a/stream\n"));
        // A UTF-8 byte order mark and CRLF endings are accepted.
        QVERIFY(isHlsPlaylist("\xEF\xBB\xBF#EXTM3U\r\n#EXT-X-TARGETDURATION:4\r\n"));

        const HlsPlaylist master = parseHlsPlaylist(
            "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360,CODECS=\"avc1.4d401e,mp4a.40.2\"\nvideo.m3u8\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.5\"\nlow.m3u8\n"
            "#EXT-X-STREAM-INF:CODECS=\"mp4a.40.2\",BANDWIDTH=128000\nhigh.m3u8\n");
        QVERIFY(master.master);
        QCOMPARE(master.variants.size(), std::size_t(3));
        // video.m3u8 has the highest bandwidth but carries video. Of the audio-only variants the
        // higher bandwidth wins, whatever the attribute order.
        QCOMPARE(chooseVariant(master.variants)->uri, std::string("high.m3u8"));
        const HlsPlaylist videoOnly = parseHlsPlaylist(
            "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\nbig.m3u8\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=320x180\nsmall.m3u8\n");
        // When every variant has video, the lowest bandwidth is chosen.
        QCOMPARE(chooseVariant(videoOnly.variants)->uri, std::string("small.m3u8"));
        QVERIFY(!chooseVariant({}));

        // Numbering starts at EXT-X-MEDIA-SEQUENCE. A blank line, an EXTINF title, a CRLF after a
        // tag and a last URI without a newline are all accepted.
        const HlsPlaylist live = parseHlsPlaylist(
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:120\n"
            "#EXTINF:4.000,\nseg120.ts\n\n#EXTINF:3.5,title\nhttp://cdn.test/seg121.ts\n#EXTINF:4,\r\nseg122.ts");
        QVERIFY(!live.master);
        QCOMPARE(live.targetDuration, 4.0);
        QCOMPARE(live.segments.size(), std::size_t(3));
        QCOMPARE(live.segments[0].sequence, std::uint64_t(120));
        QCOMPARE(live.segments[1].uri, std::string("http://cdn.test/seg121.ts"));
        QCOMPARE(live.segments[1].duration, 3.5);
        QCOMPARE(live.segments[2].sequence, std::uint64_t(122));
        QVERIFY(!live.ended && !live.encrypted && !live.byteRanges);

        const HlsPlaylist vod = parseHlsPlaylist(
            "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n"
            "#EXTINF:6,\n#EXT-X-BYTERANGE:1000@0\nall.m4s\n#EXT-X-ENDLIST\n");
        QVERIFY(vod.ended && vod.encrypted && vod.byteRanges);
        QCOMPARE(vod.initUri, std::string("init.mp4"));
        // Without EXT-X-MEDIA-SEQUENCE, numbering starts at 0.
        QCOMPARE(vod.segments.front().sequence, std::uint64_t(0));
    }

private:
    // One directory for every test of this class, removed with the test object.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(StreamTagsTest)
#include "tst_streamtags.moc"
