#pragma once
// The proxy text as the engine reads it: a fixed buffer that lives as long as the player,
// whose address the engine keeps while the proxy is switched on and reads at every stream
// creation. So the text can change between creations without telling the engine again.

#include <QString>
#include <array>
#include <cstddef>

namespace playback {

class ProxyBuffer {
public:
    static constexpr std::size_t kSize = 100;

    // Copies `text` in Windows-1251, the form the service's proxy texts were always written
    // in; at most kSize - 1 bytes are kept (a longer text is cut) and a zero byte follows.
    // Characters that Windows-1251 lacks become "?".
    void assign(const QString& text);

    const char* data() const { return m_bytes.data(); }

private:
    std::array<char, kSize> m_bytes{};
};

}  // namespace playback
