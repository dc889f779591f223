#include "playback/proxybuffer.h"

#include <QStringEncoder>
#include <algorithm>
#include <cstring>

namespace playback {

namespace {

QByteArray toCp1251(const QString& text) {
    // ASCII is the same in Windows-1251. The converter is made only for other text: it
    // brings in ICU's converters (about a megabyte), and the field is empty at every start.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    QStringEncoder cp1251;
    if (!ascii)
        cp1251 = QStringEncoder("windows-1251", QStringEncoder::Flag::Stateless);
    QByteArray bytes = cp1251.isValid() ? QByteArray(cp1251.encode(text)) : text.toLatin1();
    // The converter marks what Windows-1251 lacks with the SUB control character.
    bytes.replace('\x1a', '?');
    return bytes;
}

}  // namespace

void ProxyBuffer::assign(const QString& text) {
    const QByteArray bytes = toCp1251(text);
    const std::size_t length = std::min(std::size_t(bytes.size()), kSize - 1);
    std::memcpy(m_bytes.data(), bytes.constData(), length);
    m_bytes[length] = '\0';
}

}  // namespace playback
