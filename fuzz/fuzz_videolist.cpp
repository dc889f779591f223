// The video channel list as the web host serves it: an INI document of any bytes, read the way
// the player reads it (written to a file, then through the settings' INI reader). The list read
// in one pass must agree with reading each key on its own, and its length must follow "Count"
// within its bound.

#include <QByteArray>
#include <QString>
#include <algorithm>

#include "fuzz/property.h"
#include "fuzz/scratchfile.h"
#include "settings/inifile.h"
#include "video/channellist.h"

namespace {

// Channels compared key by key with the reader's answer.
constexpr int kCheckedChannels = 16;

// A document claiming more rows is left out (and kept out of the corpus): the reader makes
// every row up to its bound of 10000, which takes some 40 ms under the sanitizers, and the
// search, finding nothing new there, would spend its time on such documents. The bound
// itself is a case of the channel list's own test.
constexpr qint64 kMaxFuzzedCount = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeScratchFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const settings::IniFile document(fuzz::scratchFile());
    const qint64 count = document.readInteger(QStringLiteral("RowCount"), QStringLiteral("Count"), 0);
    if (count > kMaxFuzzedCount) return -1;

    const QList<video::Channel> channels = video::readChannelList(document);
    fuzz::require(channels.size() == std::clamp<qint64>(count - 1, 0, video::kMaxChannels),
                  "one channel per row after the title row, within the bound");

    // The keys one by one in a batch: the same reading of the file, parsed once.
    settings::IniFile keys(fuzz::scratchFile());
    keys.beginBatch();
    const QString channel = QStringLiteral("Channel");
    for (int i = 1; i <= std::min<int>(kCheckedChannels, int(channels.size())); ++i) {
        const QString n = QString::number(i);
        const video::Channel expected{keys.readString(channel, QStringLiteral("Name") + n, {}),
                                      keys.readString(channel, QStringLiteral("Url") + n, {})};
        fuzz::require(channels.at(i - 1) == expected, "a channel reads as its keys do");
    }
    return 0;
}
