#pragma once
// The conversation keeps the newest line first. A peer that floods the connection must not
// make it grow without end, so the oldest lines go once either bound is passed; the newest
// line always stays.

#include <QStringList>
#include <QtGlobal>

namespace chat {

// Lines kept in the conversation: far more than a screen, a few hours of a busy chat.
inline constexpr int kMaxConversationLines = 1000;
// Characters kept in the conversation (about 1 MB of text): with the read cap below, a flood
// of long messages stays within a few megabytes.
inline constexpr int kMaxConversationChars = 512 * 1024;
// Bytes taken from the connection in one read; what is left arrives as the next read, as it
// would from a slow network. Far above any message a person types.
inline constexpr qint64 kMaxReadBytes = 16 * 1024;

class Conversation {
public:
    // Puts `line` first, then drops the oldest lines past the bounds above.
    void addTop(const QString& line);
    void clear();
    // Newest first.
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
    qsizetype m_chars = 0;  // the lines' characters, one line break counted after each
};

}  // namespace chat
