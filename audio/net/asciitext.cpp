/*
 * Lowers, trims and compares ASCII protocol text byte by byte.
 */
#include "audio/net/asciitext.h"

#include <algorithm>
#include <cctype>

namespace audio::net {

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    // Empty or all-blank text gives an empty view.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
    // The size check first keeps substr inside `text`.
    return text.size() >= lowerPrefix.size() &&
           lowered(text.substr(0, lowerPrefix.size())) == lowerPrefix;
}

}  // namespace audio::net
