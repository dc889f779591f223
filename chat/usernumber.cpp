#include "chat/usernumber.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QSysInfo>
#include <QtEndian>

namespace chat {

quint32 userNumberFor(const QByteArray& machineId, quint32 uid) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("zarlo-radio chat user\n");
    hash.addData(machineId);
    hash.addData(QByteArray::number(uid));
    const QByteArray digest = hash.result();
    return qFromBigEndian<quint32>(digest.constData()) % kUserNumberRange + 1;
}

quint32 userNumber() {
    // machineUniqueId() reads /etc/machine-id (or D-Bus's copy); a system without either
    // still gives every user a steady number of their own.
    return userNumberFor(QSysInfo::machineUniqueId(), static_cast<quint32>(::getuid()));
}

}  // namespace chat
