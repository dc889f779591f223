#pragma once
// The daily sleep and wake schedule. The main window's one-second timer hands the present
// local time to tick(); the timer dialog pushes its four values here as they change, so a
// change acts at the next tick whether or not "Ок" was pressed.
//
// A set time is the text hh:mm:ss of the 24-hour day, compared with the clock's text; a text
// of another form never matches. Each action runs once for each day's set second: a tick
// that arrives late still runs the actions of the seconds it skipped (so a loaded machine
// does not lose a wake-up), and a second tick within the same second runs nothing again.

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>
#include <memory>

#include "scheduler/powercontrol.h"

namespace scheduler {

class Schedule : public QObject {
    Q_OBJECT
public:
    explicit Schedule(std::unique_ptr<PowerControl> power, QObject* parent = nullptr);
    ~Schedule() override;

    // The clock's text for `time`: two-digit hour of the 24-hour day, minute and second.
    static QString clockText(const QTime& time);

    // The dialog's values: stop time, start time, "Включить таймер", "Выключить компьютер".
    void setStopTime(const QString& text);
    void setStartTime(const QString& text);
    void setEnabled(bool enabled);
    void setPowerOff(bool powerOff);

    // One tick of the clock at local time `now`: the clock text first, then, while the
    // schedule is on, the timed stop and the timed start whose second has come, the stop
    // first when both fall on the same second. After a timed stop with "Выключить
    // компьютер" ticked, the power-off request follows the stop's own work.
    void tick(const QDateTime& now);

signals:
    void clockChanged(const QString& text);
    void timedStop();
    void timedStart();

private:
    // A set time and the day's second on which it last ran.
    struct Action {
        QTime time;  // invalid: the text is not of the form hh:mm:ss
        QDateTime lastRun;
    };

    // The second in [from, to] (wall-clock seconds) on which `action` is due and has not
    // run yet; invalid when there is none.
    static QDateTime dueIn(const Action& action, const QDateTime& from, const QDateTime& to);
    void runStop();

    std::unique_ptr<PowerControl> m_power;
    Action m_stop;
    Action m_start;
    bool m_enabled = false;
    bool m_powerOff = false;
    // The wall-clock second of the previous tick.
    QDateTime m_lastTick;
};

}  // namespace scheduler
