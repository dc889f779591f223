#pragma once
// Text helpers for the protocol words the network layer reads: header names and values,
// URL schemes, playlist lines. These are ASCII by their definition; other bytes pass
// through unchanged.

#include <string>
#include <string_view>

namespace audio::net {

// HTTP's optional white space around a header value.
inline constexpr std::string_view kHeaderBlanks = " \t";

// `text` with ASCII letters in lower case: header names and schemes compare without case.
std::string lowered(std::string_view text);

// `text` without the leading and trailing characters that appear in `blanks`.
std::string_view trimmed(std::string_view text, std::string_view blanks = kHeaderBlanks);

// Whether `text` starts with `lowerPrefix`, whatever the case of `text`; the prefix is
// given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix);

}  // namespace audio::net
