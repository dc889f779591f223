#include "chat/protocol.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace chat {

namespace {

constexpr auto kWireEncoding = "windows-1251";

// Takes the text before the first ";" of `rest` and cuts `rest` after that ";". Without a
// ";" the field is empty and `rest` stays whole.
QString takeField(QString& rest) {
    const qsizetype separator = rest.indexOf(u';');
    if (separator < 0) return {};
    QString field = rest.left(separator);
    rest.remove(0, separator + 1);
    return field;
}

}  // namespace

QString chatName(const QString& nickname, quint32 userNumber) {
    return u'(' + nickname + u')' + QString::number(userNumber);
}

QString publicMessage(const QString& ownName, const QString& text) {
    return QStringLiteral("#M") + ownName + u';' + text;
}

QString privateMessage(const QString& addressee, const QString& ownName, const QString& text) {
    return QStringLiteral("#P") + addressee + u';' + ownName + u';' + text;
}

QString nameReply(const QString& ownName) {
    return QStringLiteral("#N") + ownName;
}

QByteArray toWire(const QString& message) {
    QStringEncoder encoder(kWireEncoding);
    return encoder(message);
}

QString fromWire(const QByteArray& bytes) {
    QStringDecoder decoder(kWireEncoding);
    return decoder(bytes);
}

Received parse(const QString& message) {
    Received result;
    QString rest = message.mid(2);
    if (message.startsWith(u"#U")) {
        result.kind = Received::Kind::UserList;
        // Only names followed by ";" count: the text after the last ";" is dropped (split
        // always leaves it as the final part, empty or not).
        result.users = rest.split(u';');
        result.users.removeLast();
    } else if (message.startsWith(u"#M")) {
        result.kind = Received::Kind::Public;
        result.sender = takeField(rest);
        result.text = rest;
    } else if (message.startsWith(u"#N")) {
        result.kind = Received::Kind::NameRequest;
    } else if (message.startsWith(u"#P")) {
        result.kind = Received::Kind::Private;
        result.addressee = takeField(rest);
        result.sender = takeField(rest);
        result.text = rest;
    }
    return result;
}

bool isForMe(const Received& message, const QString& ownName) {
    return message.addressee == ownName || message.sender == ownName;
}

QString publicLine(const QString& sender, const QString& text) {
    return sender + QStringLiteral("> ") + text;
}

QString privateLine(const QString& sender, const QString& text) {
    return sender + QStringLiteral(" (личное) > ") + text;
}

}  // namespace chat
