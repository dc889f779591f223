#pragma once
// A station of "Мои станции": a name and a stream address, both free text as the listener
// typed them.

#include <QString>

namespace lists {

struct Station {
    QString name;
    QString address;

    bool isEmpty() const { return name.isEmpty() && address.isEmpty(); }
    bool operator==(const Station&) const = default;
};

}  // namespace lists
