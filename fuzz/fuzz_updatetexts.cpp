// The texts of the update check as the web host serves them: the release notes (any encoding,
// with or without a byte-order mark, any line ends), the version text and the installer's
// published checksum.

#include <QByteArray>
#include <QString>

#include "fuzz/property.h"
#include "updates/download.h"
#include "updates/version.h"
#include "updates/webfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString notes = updates::decodeNotes(bytes);
    fuzz::require(!notes.contains(u'\r'), "the notes' lines end in \\n alone");

    fuzz::require(updates::isOwnVersion(bytes) == (bytes == updates::kOwnVersion),
                  "only the exact version text is this version");

    const QByteArray checksum = updates::Download::parseChecksum(bytes);
    fuzz::require(checksum.isEmpty() || checksum.size() == 32, "a checksum is a SHA-256 or none");
    if (!checksum.isEmpty()) {
        // The digits are the text's first word, in either case.
        const QByteArray words = bytes.simplified().toLower();
        fuzz::require(words.startsWith(checksum.toHex()) && (words.size() == 64 || words.at(64) == ' '),
                      "the checksum is the text's first word");
    }
    return 0;
}
