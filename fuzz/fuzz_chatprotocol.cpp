// The chat's wire protocol on what a chat server (or anyone who reaches the port) sends: one
// read's bytes in Windows-1251, taken apart into the user list, public and private messages
// and the name request. The decoded text is also sent back through the client's own messages,
// which the parser must take apart into the same fields.

#include <QByteArray>
#include <QString>

#include "chat/protocol.h"
#include "fuzz/property.h"

using namespace chat;

namespace {

// The fields after the marker, as the parser reads them: up to the first ";" each, the last
// field to the end.
void checkFields(const Received& message, const QString& rest) {
    switch (message.kind) {
        case Received::Kind::UserList:
            fuzz::require(rest.contains(u';') ? message.users.join(u';') ==
                                                    rest.left(rest.lastIndexOf(u';'))
                                              : message.users.isEmpty(),
                          "the user list is the names before the last ;");
            break;
        case Received::Kind::Public:
            fuzz::require(message.addressee.isEmpty() && !message.sender.contains(u';'),
                          "a public message has a sender without ;");
            fuzz::require(rest.contains(u';')
                              ? message.sender + u';' + message.text == rest
                              : message.sender.isEmpty() && message.text == rest,
                          "a public message is its sender and text");
            break;
        case Received::Kind::Private:
            fuzz::require(!message.addressee.contains(u';') && !message.sender.contains(u';'),
                          "the names of a private message have no ;");
            fuzz::require(rest.count(u';') >= 2
                              ? message.addressee + u';' + message.sender + u';' + message.text == rest
                              : message.sender.isEmpty(),
                          "a private message is its addressee, sender and text");
            break;
        case Received::Kind::NameRequest:
        case Received::Kind::Ignored:
            fuzz::require(message.users.isEmpty() && message.sender.isEmpty() &&
                              message.addressee.isEmpty() && message.text.isEmpty(),
                          "a message without fields has none");
            break;
    }
}

Received::Kind kindOf(const QString& message) {
    if (message.startsWith(u"#U")) return Received::Kind::UserList;
    if (message.startsWith(u"#M")) return Received::Kind::Public;
    if (message.startsWith(u"#N")) return Received::Kind::NameRequest;
    if (message.startsWith(u"#P")) return Received::Kind::Private;
    return Received::Kind::Ignored;
}

// A text through the wire and back: what the client sends, another client receives.
Received viaWire(const QString& message) {
    return parse(fromWire(toWire(message)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString message = fromWire(bytes);
    fuzz::require(message.size() == bytes.size(), "one character per Windows-1251 byte");

    const Received received = parse(message);
    fuzz::require(received.kind == kindOf(message), "the marker decides the kind");
    checkFields(received, message.mid(2));
    if (received.kind == Received::Kind::Private) {
        fuzz::require(isForMe(received, received.sender) && isForMe(received, received.addressee),
                      "a private message is for its sender and its addressee");
    }

    // The received text as the client's own name and message text: a name without ";" comes
    // back whole, whatever the text holds.
    QString name = message;
    name.remove(u';');
    const Received ownPublic = viaWire(publicMessage(name, message));
    fuzz::require(ownPublic.kind == Received::Kind::Public && ownPublic.sender == name &&
                      ownPublic.text == message,
                  "a public message comes back as sent");
    const Received ownPrivate = viaWire(privateMessage(name, name, message));
    fuzz::require(ownPrivate.kind == Received::Kind::Private && ownPrivate.addressee == name &&
                      ownPrivate.sender == name && ownPrivate.text == message,
                  "a private message comes back as sent");
    fuzz::require(viaWire(nameReply(name)).kind == Received::Kind::NameRequest,
                  "a name reply is read as its kind");
    return 0;
}
