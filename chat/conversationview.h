#pragma once
// The conversation as the chat window shows it: the newest line on top, trimmed at the
// bottom to the conversation's bounds (chat/conversation.h). A line may hold line breaks and
// then spans several blocks of the view; those of the newest line are never trimmed.

class QPlainTextEdit;
class QString;

namespace chat {

// Inserts `line` as the first line of `view` (a line that holds line breaks stays in its
// order), then trims the oldest lines to the bounds.
void insertTopLine(QPlainTextEdit& view, const QString& line);

}  // namespace chat
