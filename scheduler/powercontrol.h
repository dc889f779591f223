#pragma once
// Switching the computer off at the timed stop. The schedule calls it through this interface,
// so that tests replace it: a test must never power its machine off.

namespace scheduler {

class PowerControl {
public:
    virtual ~PowerControl() = default;
    // Asks the system to power the machine off. Returns at once; a refusal is not reported
    // to the listener (the program goes on with its window hidden).
    virtual void powerOff() = 0;
};

// logind's PowerOff over the system bus (DBUS_SYSTEM_BUS_ADDRESS, when set, names the bus).
// The request is not interactive: logind neither asks for a password nor waits for the
// listener. A refusal, or no bus at all, is logged under "radio.scheduler".
class LogindPowerControl : public PowerControl {
public:
    void powerOff() override;
};

}  // namespace scheduler
