#pragma once
// The timer dialog "Таймер": a switch-off time, a switch-on time, whether the schedule is on
// and whether the computer is switched off at the stop time. The main window's clock reads
// these controls at every tick; the dialog only holds and saves them.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimeEdit;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Creation step: reads "Time"/"Time1", "Time2" and "OnOf"/"CheckBox1", "CheckBox2" from
    // Config.ini, each with the control's present value as default.
    explicit TForm2(QWidget* parent = nullptr);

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
};
