#include "chat/conversationview.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "chat/conversation.h"

namespace chat {

namespace {

// Removes the last block of the document together with the line break before it.
void removeLastBlock(QTextDocument& document) {
    QTextCursor cursor(document.lastBlock());
    cursor.movePosition(QTextCursor::PreviousBlock);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

}  // namespace

void insertTopLine(QPlainTextEdit& view, const QString& line) {
    QTextDocument& document = *view.document();
    const bool wasEmpty = document.isEmpty();
    const int blocksBefore = document.blockCount();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::Start);
    cursor.beginEditBlock();  // one change for the view and its listeners, not two
    cursor.insertText(line);
    if (!wasEmpty) cursor.insertBlock();
    cursor.endEditBlock();
    // The newest line may span several blocks (pasted line breaks); those are never trimmed.
    const int newestBlocks = document.blockCount() - blocksBefore + (wasEmpty ? 1 : 0);
    while (document.blockCount() > newestBlocks &&
           (document.blockCount() > kMaxConversationLines ||
            document.characterCount() > kMaxConversationChars)) {
        removeLastBlock(document);
    }
}

}  // namespace chat
