/*
 * Keeps lines newest first with a running character total, so trimming the oldest lines needs no
 * recount.
 */
#include "chat/conversation.h"

namespace chat {

void Conversation::addTop(const QString& line) {
    m_lines.prepend(line);
    m_chars += line.size() + 1;
    // The size check keeps a lone newest line even when it alone passes the character bound.
    while (m_lines.size() > 1 &&
           (m_lines.size() > kMaxConversationLines || m_chars > kMaxConversationChars)) {
        m_chars -= m_lines.last().size() + 1;
        m_lines.removeLast();
    }
}

void Conversation::clear() {
    m_lines.clear();
    m_chars = 0;
}

}  // namespace chat
