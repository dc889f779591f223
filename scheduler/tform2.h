#pragma once
// The timer dialog "Таймер": a switch-off time, a switch-on time, whether the schedule is on
// and whether the computer is switched off at the stop time. The dialog holds and saves them
// and pushes every change into the schedule at once, so a change acts before "Ок".

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimeEdit;
namespace scheduler {
class Schedule;
}

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Creation step: reads "Time"/"Time1", "Time2" and "OnOf"/"CheckBox1", "CheckBox2" from
    // Config.ini, each with the control's present value as default, and hands the values to
    // `schedule`. Without a schedule the dialog only holds and saves its settings.
    explicit TForm2(scheduler::Schedule* schedule = nullptr, QWidget* parent = nullptr);

    // Saves nothing: the settings are written by "Ок".
    void FormDestroy();
    // "Ок": writes the two times and the two check boxes, then hides the dialog.
    void sButton1Click();

    QLabel* sLabelFX1;        // "Выключение"
    QTimeEdit* sTimePicker1;  // stop time
    QLabel* sLabelFX2;        // "Включение"
    QTimeEdit* sTimePicker2;  // start time
    QCheckBox* sCheckBox1;    // "Включить таймер"
    QCheckBox* sCheckBox2;    // "Выключить компьютер"
    QPushButton* sButton1;    // "Ок"

private:
    void FormCreate();
    // The present values into the schedule, and every later change as it happens.
    void driveSchedule(scheduler::Schedule* schedule);
};
