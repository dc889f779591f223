// The daily schedule fed with chosen clock times: late ticks, two ticks in one second, the
// order of stop, power-off and start, and the timer dialog driving it before "Ок".

#include <QCheckBox>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <memory>

#include "scheduler/schedule.h"
#include "scheduler/tform2.h"
#include "settings/inifile.h"
#include "settings/paths.h"

using scheduler::Schedule;

namespace {

// Stands in for logind: the test's machine must never power off.
class PowerLog : public scheduler::PowerControl {
public:
    explicit PowerLog(QStringList* events) : m_events(events) {}
    void powerOff() override { m_events->append(QStringLiteral("power-off")); }

private:
    // Not owned. In Recorded, events is declared before schedule, so the list is built first and
    // outlives the schedule that writes into it.
    QStringList* m_events;
};

// A schedule whose actions are written to `events` in the order they happen.
struct Recorded {
    QStringList events;
    Schedule schedule{std::make_unique<PowerLog>(&events)};

    Recorded() {
        // Stop and start go into the same list as power-off, so one list shows how the three
        // interleave.
        QObject::connect(&schedule, &Schedule::timedStop, [this] { events.append(QStringLiteral("stop")); });
        QObject::connect(&schedule, &Schedule::timedStart, [this] { events.append(QStringLiteral("start")); });
    }
};

// A local date and time on the given day of a fixed month. The time must be in full "HH:mm:ss.zzz"
// form, as in at(1, "07:00:00.950").
QDateTime at(int day, const char* time) {
    return QDateTime(QDate(2024, 3, day), QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm:ss.zzz")));
}

}  // namespace

class TestSchedule : public QObject {
    Q_OBJECT
private slots:
    void clockText();
    void onceForEachDaysSecond_data();
    void onceForEachDaysSecond();
    void stopPowerOffAndStartInOrder_data();
    void stopPowerOffAndStartInOrder();
    void dialogDrivesScheduleBeforeOk();
};

// clockChanged carries the time cut to whole seconds: 07:05:09.999 gives "07:05:09", not a rounded
// value.
void TestSchedule::clockText() {
    Recorded r;
    QSignalSpy clock(&r.schedule, &Schedule::clockChanged);
    r.schedule.tick(at(1, "07:05:09.999"));
    r.schedule.tick(at(1, "23:00:00.000"));
    QCOMPARE(clock.size(), 2);
    QCOMPARE(clock.at(0).at(0).toString(), QStringLiteral("07:05:09"));
    QCOMPARE(clock.at(1).at(0).toString(), QStringLiteral("23:00:00"));
    // The clock runs while the schedule is off; nothing else happens.
    QVERIFY(r.events.isEmpty());
}

// Each row gives a start time, ticks and the number of starts expected. A start fires when a tick
// lands in the start second or when two ticks span it, and at most once each day.
void TestSchedule::onceForEachDaysSecond_data() {
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<QList<QDateTime>>("ticks");
    QTest::addColumn<int>("starts");

    const QString seven = QStringLiteral("07:00:00");
    QTest::newRow("on time") << seven << QList{at(1, "06:59:59.950"), at(1, "07:00:00.950")} << 1;
    // No tick lands in 07:00:00, but that second lies between the two ticks, so it still fires.
    QTest::newRow("late tick skips the second")
        << seven << QList{at(1, "06:59:59.980"), at(1, "07:00:01.030")} << 1;
    QTest::newRow("tick several seconds late") << seven << QList{at(1, "06:59:57.000"), at(1, "07:00:09.000")} << 1;
    QTest::newRow("two ticks in the same second")
        << seven << QList{at(1, "07:00:00.020"), at(1, "07:00:00.990"), at(1, "07:00:01.500")} << 1;
    // A lone tick after the second has no earlier tick to span it from, so nothing fires.
    QTest::newRow("first tick after the second") << seven << QList{at(1, "07:00:01.000")} << 0;
    QTest::newRow("late tick over midnight")
        << QStringLiteral("00:00:00") << QList{at(1, "23:59:59.900"), at(2, "00:00:01.100")} << 1;
    QTest::newRow("every day") << seven << QList{at(1, "07:00:00.500"), at(2, "07:00:00.500")} << 2;
    // Putting the clock back over the second does not fire it a second time that day.
    QTest::newRow("clock put back over the second")
        << seven << QList{at(1, "07:00:00.200"), at(1, "06:59:59.300"), at(1, "07:00:00.300")} << 1;
    // A two-hour gap fires nothing, while the twelve-second gap above does.
    QTest::newRow("machine asleep over the second")
        << seven << QList{at(1, "06:00:00.000"), at(1, "08:00:00.000")} << 0;
    // "7:00:00" lacks a leading zero; no start fires even at exactly 07:00:00.000.
    QTest::newRow("time not of the form hh:mm:ss") << QStringLiteral("7:00:00") << QList{at(1, "07:00:00.000")}
                                                   << 0;
}

// The stop time of noon lies outside every row's ticks, so only starts are counted.
void TestSchedule::onceForEachDaysSecond() {
    QFETCH(QString, startTime);
    QFETCH(QList<QDateTime>, ticks);
    QFETCH(int, starts);

    Recorded r;
    r.schedule.setStartTime(startTime);
    r.schedule.setStopTime(QStringLiteral("12:00:00"));
    r.schedule.setEnabled(true);
    for (const QDateTime& tick : ticks)
        r.schedule.tick(tick);
    // A list of `starts` copies of "start".
    QCOMPARE(r.events, QStringList(starts, QStringLiteral("start")));
}

// Power-off always follows a stop and never comes from a start. Seconds passed by one tick run in
// clock order, and within one second stop precedes start.
void TestSchedule::stopPowerOffAndStartInOrder_data() {
    QTest::addColumn<QString>("stopTime");
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<bool>("powerOff");
    QTest::addColumn<QList<QDateTime>>("ticks");
    QTest::addColumn<QStringList>("events");

    const QString s = QStringLiteral("stop"), p = QStringLiteral("power-off"), g = QStringLiteral("start");
    // Both ticks bracket 22:00:00.
    const QList ticks{at(1, "21:59:59.900"), at(1, "22:00:00.900")};
    QTest::newRow("same second") << "22:00:00" << "22:00:00" << false << ticks << QStringList{s, g};
    QTest::newRow("same second, power off") << "22:00:00" << "22:00:00" << true << ticks << QStringList{s, p, g};
    QTest::newRow("stop without power off") << "22:00:00" << "06:00:00" << false << ticks << QStringList{s};
    QTest::newRow("stop with power off") << "22:00:00" << "06:00:00" << true << ticks << QStringList{s, p};
    // Power-off is on, but only the start second is passed, so no power-off happens.
    QTest::newRow("start alone never powers off") << "06:00:00" << "22:00:00" << true << ticks << QStringList{g};
    // A tick late over both seconds runs them as they came.
    const QList late{at(1, "21:59:58.900"), at(1, "22:00:02.100")};
    // With the start at 21:59:59 before the stop at 22:00:01, the start runs first, then stop and
    // power-off.
    QTest::newRow("late tick, start before stop") << "22:00:01" << "21:59:59" << true << late << QStringList{g, s, p};
    QTest::newRow("late tick, stop before start") << "21:59:59" << "22:00:01" << true << late << QStringList{s, p, g};
}

void TestSchedule::stopPowerOffAndStartInOrder() {
    QFETCH(QString, stopTime);
    QFETCH(QString, startTime);
    QFETCH(bool, powerOff);
    QFETCH(QList<QDateTime>, ticks);
    QFETCH(QStringList, events);

    Recorded r;
    r.schedule.setStopTime(stopTime);
    r.schedule.setStartTime(startTime);
    r.schedule.setPowerOff(powerOff);
    r.schedule.setEnabled(true);
    for (const QDateTime& tick : ticks)
        r.schedule.tick(tick);
    QCOMPARE(r.events, events);
}

// The saved file sets a stop at 23:00:00 (Time1) and a start at 08:00:00 (Time2), with CheckBox1
// switching the schedule on and CheckBox2 power-off off.
void TestSchedule::dialogDrivesScheduleBeforeOk() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    settings::overrideFolder(dir.path());
    const QString configPath = dir.filePath(QStringLiteral("Config.ini"));
    const QByteArray saved = "[Time]\nTime1=23:00:00\nTime2=08:00:00\n[OnOf]\nCheckBox1=1\nCheckBox2=0\n";
    {
        QFile config(configPath);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(saved);
    }

    Recorded r;
    // Built on the schedule, the dialog loads the saved values into it from the overridden folder.
    TForm2 dialog(&r.schedule);
    // The saved values act without the dialog being touched.
    r.schedule.tick(at(1, "08:00:00.100"));
    QCOMPARE(r.events, QStringList{QStringLiteral("start")});

    // Changes act at the next tick, before "Ок" is pressed.
    r.events.clear();
    dialog.sTimePicker1->setTime(QTime(8, 0, 2));
    dialog.sCheckBox2->setChecked(true);
    // These two ticks span 08:00:02, the new stop time, and power-off now follows the stop.
    r.schedule.tick(at(1, "08:00:01.100"));
    r.schedule.tick(at(1, "08:00:02.100"));
    QCOMPARE(r.events, (QStringList{QStringLiteral("stop"), QStringLiteral("power-off")}));

    r.events.clear();
    // Unchecking CheckBox1 turns the schedule off, so even a tick inside the new start second does
    // nothing.
    dialog.sCheckBox1->setChecked(false);
    dialog.sTimePicker2->setTime(QTime(8, 0, 3));
    r.schedule.tick(at(1, "08:00:03.100"));
    QVERIFY(r.events.isEmpty());

    // Nothing was saved without "Ок": a restart brings back the values last saved.
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::ReadOnly));
    // The bytes are exactly those written above: changes made in the dialog never touched the
    // file.
    QCOMPARE(config.readAll(), saved);
    settings::overrideFolder(QString());
}

QTEST_MAIN(TestSchedule)
#include "tst_schedule.moc"
