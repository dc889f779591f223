#pragma once
// The listener's user number, the decimal digits that end the chat name. It must stay the
// same for one listener from run to run, and it needs no storage: it is derived from the
// machine's identity and the user's id. The machine id itself never leaves the computer, only
// a hash of it.

#include <QByteArray>
#include <QtGlobal>

namespace chat {

// Numbers run from 1 to kUserNumberRange; short enough to read in a user list.
inline constexpr quint32 kUserNumberRange = 999999;

// The number for a machine id and a user id: the same inputs always give the same number.
quint32 userNumberFor(const QByteArray& machineId, quint32 uid);

// The number of the listener running this program.
quint32 userNumber();

}  // namespace chat
