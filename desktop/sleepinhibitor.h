#pragma once
// While a stream plays the system does not go to sleep: logind's inhibitor lock for "sleep"
// in "block" mode, held as the file descriptor logind hands out and closed when playback
// stops. ("delay" would only postpone sleep by seconds; a listener falling asleep to the
// radio with the sleep timer set expects the timer, not the power manager, to end it.)
//
// The system bus is the standard one (DBUS_SYSTEM_BUS_ADDRESS names another). Requests are
// asynchronous; a lock that arrives after playback stopped is closed at once. A refusal or
// a missing logind is logged under "radio.desktop" and not shown.

#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace desktop {

class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    explicit SleepInhibitor(QObject* parent = nullptr);

    // Takes the lock when playback starts and none is held or asked for; releases it when
    // playback stops.
    void setPlaying(bool playing);
    bool isHeld() const { return m_lock.isValid(); }

signals:
    // The lock was taken (true) or released (false).
    void heldChanged(bool held);

private:
    void ask();

    QDBusUnixFileDescriptor m_lock;
    bool m_wanted = false;
    bool m_asking = false;
};

}  // namespace desktop
