#pragma once
// The conversation view keeps the newest line on top. A peer that floods the connection must
// not make it grow without end, so the oldest lines (at the bottom) go once either bound is
// passed; the newest line always stays.

#include <QtGlobal>

class QPlainTextEdit;
class QString;

namespace chat {

// Lines kept in the conversation: far more than a screen, a few hours of a busy chat.
inline constexpr int kMaxConversationLines = 1000;
// Characters kept in the conversation (about 1 MB of text): with the read cap below, a flood
// of long messages stays within a few megabytes.
inline constexpr int kMaxConversationChars = 512 * 1024;
// Bytes taken from the connection in one read; what is left arrives as the next read, as it
// would from a slow network. Far above any message a person types.
inline constexpr qint64 kMaxReadBytes = 16 * 1024;

// Inserts `line` as the first line of `view` (a line that holds line breaks stays in its
// order), then trims the oldest lines to the bounds above.
void insertTopLine(QPlainTextEdit& view, const QString& line);

}  // namespace chat
