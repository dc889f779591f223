/*
 * Chooses a decoder for a file or a byte source: MP3, known from the Content-Type or by sniffing
 * the first bytes, goes to Mpg123Decoder, and everything else to the FFmpeg module loaded on
 * demand. Readers and MP3 files are wrapped in PrimedDecoder, which decodes until audio appears
 * before the open returns, so a source with no decodable audio fails at open. Bytes consumed by
 * sniffing a reader are given back to the decoder ahead of the rest through a replaying read
 * function.
 */
#include "audio/decode/open.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

#include "audio/decode/contenttype.h"
#include "audio/decode/ffmpegloader.h"
#include "audio/decode/mp3sniff.h"
#include "audio/decode/mpg123decoder.h"

namespace audio::decode {

namespace {

// Bytes looked at to tell MP3 from other data when nothing announces the format.
constexpr std::size_t kSniffBytes = 8192;

// Decodes while opening, and gives what it decoded out first.
class PrimedDecoder final : public Decoder {
public:
    explicit PrimedDecoder(std::unique_ptr<Decoder> inner) : m_inner(std::move(inner)) {}

    // Decodes until the queue holds audio and readOn, if set, returns false. Pieces with no
    // samples and status Frames are not queued. End without audio fails with its own message.
    // Error fails even after audio was queued.
    bool prime(const std::function<bool()>& readOn, std::string* error) {
        for (;;) {
            Piece piece;
            piece.status = m_inner->decode(piece.pcm, &piece.pos);
            const bool frames = !piece.pcm.empty();
            const Status status = piece.status;
            // Pieces carrying End or Error are kept even when empty, so decode later reports that
            // status in order.
            if (frames || status != Status::Frames) m_pieces.push_back(std::move(piece));
            if (status == Status::Error) break;
            if (status == Status::End) return hasAudio() || (*error = "no audio in the source", false);
            // As long as readOn returns true, priming goes on, queuing more decoded audio.
            if (hasAudio() && !(readOn && readOn())) return true;
        }
        *error = "no audio could be decoded";
        return false;
    }

    // Queued pieces go out first, one per call, each with its own status and position; after that,
    // calls pass straight to the inner decoder.
    Status decode(std::vector<float>& out, std::int64_t* packetPos) override {
        if (m_pieces.empty()) return m_inner->decode(out, packetPos);
        Piece& piece = m_pieces.front();
        out.insert(out.end(), piece.pcm.begin(), piece.pcm.end());
        *packetPos = piece.pos;
        const Status status = piece.status;
        m_pieces.pop_front();
        return status;
    }
    // Queued pieces come from before the rewind, so they are dropped rather than played again.
    bool rewind() override {
        m_pieces.clear();
        return m_inner->rewind();
    }
    std::string codecName() const override { return m_inner->codecName(); }

private:
    struct Piece {
        std::vector<float> pcm;
        std::int64_t pos = -1;
        Status status = Status::Frames;
    };
    bool hasAudio() const {
        return std::any_of(m_pieces.begin(), m_pieces.end(), [](const Piece& p) { return !p.pcm.empty(); });
    }

    std::unique_ptr<Decoder> m_inner;
    std::deque<Piece> m_pieces;
};

std::unique_ptr<Decoder> primed(std::unique_ptr<Decoder> decoder, const std::function<bool()>& readOn,
                                std::string* error) {
    // A failed opener already wrote its reason to error; null is passed on.
    if (!decoder) return nullptr;
    auto p = std::make_unique<PrimedDecoder>(std::move(decoder));
    if (!p->prime(readOn, error)) return nullptr;
    return p;
}

std::unique_ptr<Decoder> openWithFfmpeg(const FfmpegOpenRequest& request) {
    // The loader writes its failure reason through request.error, which must be non-null here.
    const FfmpegOpenFn open = ffmpegOpenFunction(request.error);
    if (!open) return nullptr;
    return std::unique_ptr<Decoder>(open(&request));
}

// Container signatures that are certainly not MP3 (a sniff of their payload could be fooled).
bool otherContainer(std::span<const std::uint8_t> head) {
    // The size check comes first, so a head too short for a signature never matches.
    const auto starts = [&](std::size_t at, const char* magic) {
        const std::size_t n = std::strlen(magic);
        return head.size() >= at + n && std::memcmp(head.data() + at, magic, n) == 0;
    };
    return starts(0, "OggS") || starts(0, "fLaC") || starts(0, "RIFF") || starts(0, "FORM") ||
           starts(4, "ftyp") || starts(0, "ADIF") || starts(0, "\x30\x26\xb2\x75");
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

// Reads up to 8192 bytes. When an ID3v2 tag starts them, a fresh 8192 bytes are read from just
// past the tag, since the frames follow it. The file position is left moved; the caller seeks
// back.
bool fileIsMp3(std::FILE* file) {
    std::vector<std::uint8_t> head(kSniffBytes);
    head.resize(std::fread(head.data(), 1, head.size(), file));
    if (otherContainer(head)) return false;
    const std::size_t tag = id3v2Size(head);
    if (tag > 0) {
        // Past the tag (cover pictures make it large).
        if (std::fseek(file, static_cast<long>(tag), SEEK_SET) != 0) return false;
        head.resize(kSniffBytes);
        head.resize(std::fread(head.data(), 1, head.size(), file));
    }
    return looksLikeMp3(head);
}

}  // namespace

std::unique_ptr<Decoder> openFile(const std::string& path, std::string* error) {
    // A shared_ptr is used because both lambdas below hold the file; it is closed when the last
    // copy goes, with the decoder.
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "rb"), FileCloser());
    if (!file) {
        *error = "cannot open file";
        return nullptr;
    }
    // After sniffing, the file is moved back to byte 0 so mpg123 sees the tag and frames from the
    // start; if that seek fails, FFmpeg opens the path instead.
    if (fileIsMp3(file.get()) && std::fseek(file.get(), 0, SEEK_SET) == 0) {
        auto read = [file](std::uint8_t* dst, int size) {
            return static_cast<int>(std::fread(dst, 1, static_cast<std::size_t>(size), file.get()));
        };
        auto rewindFile = [file] { return std::fseek(file.get(), 0, SEEK_SET) == 0; };
        // readOn is empty, so a file primes only until its first audio.
        return primed(Mpg123Decoder::open(read, rewindFile, error), {}, error);
    }
    // The file is closed here, before FFmpeg opens the same path on its own.
    file.reset();
    FfmpegOpenRequest request;
    request.path = path.c_str();
    request.error = error;
    return openWithFfmpeg(request);
}

std::unique_ptr<Decoder> openReader(Decoder::ReadFn read, const ReaderOptions& options,
                                    std::string* error) {
    // An MP3 type also gives the hint "mp3", so sniffing runs only when the type is unknown to
    // both lists, and then its result replaces mp3.
    bool mp3 = isMp3Type(options.contentType);
    std::string hint = demuxerForType(options.contentType);
    if (hint.empty()) {
        // Nothing announced: look at the first bytes, then give them to the decoder first.
        auto prefix = std::make_shared<std::vector<std::uint8_t>>();
        prefix->reserve(kSniffBytes);
        std::uint8_t chunk[4096];
        // Reads until 8192 bytes are held, asking at most for what is still missing; end of data
        // or an error stops early with what was read.
        while (prefix->size() < kSniffBytes) {
            const int n = read(chunk, static_cast<int>(std::min(sizeof chunk, kSniffBytes - prefix->size())));
            if (n <= 0) break;
            prefix->insert(prefix->end(), chunk, chunk + n);
        }
        if (prefix->empty()) {
            *error = "no data";
            return nullptr;
        }
        mp3 = !otherContainer(*prefix) && looksLikeMp3(*prefix);
        auto at = std::make_shared<std::size_t>(0);
        // The new read function serves the prefix, then the source. The prefix and cursor are
        // shared, so copies of the function continue from the same place. The prefix is freed once
        // it has been served.
        read = [prefix, at, source = std::move(read)](std::uint8_t* dst, int size) {
            if (*at < prefix->size()) {
                const std::size_t n = std::min(static_cast<std::size_t>(size), prefix->size() - *at);
                std::memcpy(dst, prefix->data() + *at, n);
                *at += n;
                if (*at == prefix->size()) *prefix = {};
                return static_cast<int>(n);
            }
            return source(dst, size);
        };
    }
    if (mp3) return primed(Mpg123Decoder::open(std::move(read), {}, error), options.readOn, error);
    FfmpegOpenRequest request;
    // The request points at this local read; FfmpegDecoder::openReader takes its own copy before
    // returning.
    request.read = &read;
    request.probeBytes = options.probeBytes;
    // hint lives until the end of this function, past the whole open, so the pointer stays valid.
    request.formatHint = hint.empty() ? nullptr : hint.c_str();
    request.error = error;
    return primed(openWithFfmpeg(request), options.readOn, error);
}

}  // namespace audio::decode
