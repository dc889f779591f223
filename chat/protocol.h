#pragma once
// The chat's wire protocol, as the chat server and every other client speak it.
//
// A message is the text of one send; the receiver takes everything that one read returns as
// one message. There is no framing, no terminator and no escaping: two messages that arrive
// in one read are one message, and a message cut over two reads is two. The first two
// characters name the kind ("#M", "#P", "#N", "#U"); fields follow, separated by ";", and
// the last field (the message text) runs to the end and may itself hold ";". The bytes on
// the wire are Windows-1251.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace chat {

// "(" + nickname + ")" + the user number in decimal. Nothing keeps ";" out of the nickname.
QString chatName(const QString& nickname, quint32 userNumber);

// Messages the client sends.
QString publicMessage(const QString& ownName, const QString& text);  // "#M"
QString privateMessage(const QString& addressee, const QString& ownName,
                       const QString& text);  // "#P"
QString nameReply(const QString& ownName);    // "#N"

// Windows-1251 on the wire; characters outside it become the converter's substitute.
QByteArray toWire(const QString& message);
QString fromWire(const QByteArray& bytes);

struct Received {
    enum class Kind { Ignored, UserList, Public, NameRequest, Private };
    Kind kind = Kind::Ignored;
    QStringList users;  // UserList: the complete list, in order
    QString addressee;  // Private
    QString sender;     // Public, Private
    QString text;       // Public, Private
};

// Takes one received message apart. Missing separators give empty fields; an unknown marker
// or a message shorter than a marker gives Kind::Ignored.
Received parse(const QString& message);

// A private message is shown only to its addressee and its sender (exact comparison).
bool isForMe(const Received& message, const QString& ownName);

// The conversation lines.
QString publicLine(const QString& sender, const QString& text);  // sender + "> " + text
QString privateLine(const QString& sender, const QString& text);  // sender + " (личное) > " + text

}  // namespace chat
