#include "scheduler/schedule.h"

namespace scheduler {
namespace {

const QString kTimeFormat = QStringLiteral("HH:mm:ss");

// A tick later than this after the one before is not a busy machine but a clock that jumped
// or a machine that slept; the seconds in between are not caught up, so a computer woken
// from suspend does not power itself off for a stop time it slept through.
constexpr qint64 kCatchUpSeconds = 60;

QTime parsed(const QString& text) {
    // Exactly hh:mm:ss, as the clock writes it: "7:00:00" never matches the clock's text.
    const QTime time = QTime::fromString(text, kTimeFormat);
    return time.isValid() && time.toString(kTimeFormat) == text ? time : QTime();
}

}  // namespace

Schedule::Schedule(std::unique_ptr<PowerControl> power, QObject* parent)
    : QObject(parent), m_power(std::move(power)) {}

Schedule::~Schedule() = default;

QString Schedule::clockText(const QTime& time) {
    return time.toString(kTimeFormat);
}

void Schedule::setStopTime(const QString& text) {
    m_stop.time = parsed(text);
}

void Schedule::setStartTime(const QString& text) {
    m_start.time = parsed(text);
}

void Schedule::setEnabled(bool enabled) {
    m_enabled = enabled;
}

void Schedule::setPowerOff(bool powerOff) {
    m_powerOff = powerOff;
}

void Schedule::tick(const QDateTime& now) {
    // Seconds of the wall clock, kept apart from time zones: the set times are wall-clock
    // texts, and a clock put back (the end of summer time) shows as a tick that goes back.
    const QTime time = now.time();
    const QDateTime second(now.date(), QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
    emit clockChanged(clockText(second.time()));

    QDateTime from = second;
    if (m_lastTick.isValid()) {
        const qint64 gap = m_lastTick.secsTo(second);
        if (gap > 0 && gap <= kCatchUpSeconds)
            from = m_lastTick.addSecs(1);
    }
    m_lastTick = second;
    if (!m_enabled)
        return;

    const QDateTime stopAt = dueIn(m_stop, from, second);
    const QDateTime startAt = dueIn(m_start, from, second);
    // In the order of their seconds when a late tick covers both; the stop first when they
    // share one.
    const bool startFirst = startAt.isValid() && stopAt.isValid() && startAt < stopAt;
    if (startFirst) {
        m_start.lastRun = startAt;
        emit timedStart();
    }
    if (stopAt.isValid()) {
        m_stop.lastRun = stopAt;
        runStop();
    }
    if (startAt.isValid() && !startFirst) {
        m_start.lastRun = startAt;
        emit timedStart();
    }
}

QDateTime Schedule::dueIn(const Action& action, const QDateTime& from, const QDateTime& to) {
    if (!action.time.isValid())
        return {};
    // The span is shorter than a day, so it touches at most two dates.
    for (const QDate& day : {from.date(), to.date()}) {
        const QDateTime at(day, action.time, Qt::UTC);
        if (at >= from && at <= to && at != action.lastRun)
            return at;
    }
    return {};
}

void Schedule::runStop() {
    emit timedStop();
    if (m_powerOff)
        m_power->powerOff();
}

}  // namespace scheduler
