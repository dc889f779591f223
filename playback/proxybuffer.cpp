#include "playback/proxybuffer.h"

#include <QStringEncoder>
#include <algorithm>
#include <cstring>

namespace playback {

void ProxyBuffer::assign(const QString& text) {
    QStringEncoder cp1251("windows-1251", QStringEncoder::Flag::Stateless);
    QByteArray bytes = cp1251.isValid() ? QByteArray(cp1251.encode(text)) : text.toLatin1();
    // The converter marks what Windows-1251 lacks with the SUB control character.
    bytes.replace('\x1a', '?');
    const std::size_t length = std::min(std::size_t(bytes.size()), kSize - 1);
    std::memcpy(m_bytes.data(), bytes.constData(), length);
    m_bytes[length] = '\0';
}

}  // namespace playback
