/*
 * Builds the timer dialog, fills its two time fields and two check boxes from Config.ini, and
 * saves them back when "Ок" is pressed. The constructor lays out the controls and then calls
 * FormCreate, so the fields hold the stored values before driveSchedule copies them into the
 * schedule and connects each control's change signal to it. Times move in both directions as
 * hh:mm:ss text, the form Schedule compares against its clock. sButton1Click writes all four keys
 * in one batch and then hides the dialog.
 */
#include "scheduler/tform2.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <type_traits>

#include "scheduler/schedule.h"
#include "settings/configkeys.h"
#include "settings/inifile.h"
#include "settings/paths.h"

namespace config = settings::config;

namespace {

// Times are kept as text hh:mm:ss of the 24-hour day.
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

// A control gets its accessible name; a label is read by its text, with its role as the
// description where that says more than the text.
template <typename T>
T* named(T* widget, const QString& objectName, const QString& accessibleName) {
    widget->setObjectName(objectName);
    // A label keeps its text as what is read aloud, and the given name becomes its description
    // only where it differs; both labels here pass their own caption, so their description ends up
    // empty.
    if constexpr (std::is_base_of_v<QLabel, T>)
        widget->setAccessibleDescription(accessibleName == widget->text() ? QString() : accessibleName);
    else
        widget->setAccessibleName(accessibleName);
    return widget;
}

QTimeEdit* timeField(QWidget* parent, const QString& name, const QString& caption) {
    // The field starts at 00:00:00, the same value as the defaults of kSwitchOffTime and
    // kSwitchOnTime.
    auto* field = named(new QTimeEdit(QTime(0, 0, 0), parent), name, caption);
    field->setDisplayFormat(kTimeFormat);
    return field;
}

void setTimeText(QTimeEdit* field, const QString& text) {
    const QTime time = QTime::fromString(text, kTimeFormat);
    // A stored text that does not parse leaves the field unchanged, so "25:00:00" keeps the field
    // at its earlier value.
    if (time.isValid())
        field->setTime(time);
}

}  // namespace

TForm2::TForm2(scheduler::Schedule* schedule, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Таймер"));

    const QString offCaption = QStringLiteral("Выключение");
    const QString onCaption = QStringLiteral("Включение");
    sLabelFX1 = named(new QLabel(offCaption, this), QStringLiteral("sLabelFX1"), offCaption);
    sTimePicker1 = timeField(this, QStringLiteral("sTimePicker1"), offCaption);
    // The buddy links each caption to its field, so the caption labels the field for assistive
    // tools.
    sLabelFX1->setBuddy(sTimePicker1);
    sLabelFX2 = named(new QLabel(onCaption, this), QStringLiteral("sLabelFX2"), onCaption);
    sTimePicker2 = timeField(this, QStringLiteral("sTimePicker2"), onCaption);
    sLabelFX2->setBuddy(sTimePicker2);
    sCheckBox1 = named(new QCheckBox(QStringLiteral("Включить таймер"), this), QStringLiteral("sCheckBox1"),
                       QStringLiteral("Включить таймер"));
    sCheckBox2 = named(new QCheckBox(QStringLiteral("Выключить компьютер"), this), QStringLiteral("sCheckBox2"),
                       QStringLiteral("Выключить компьютер"));
    sButton1 = named(new QPushButton(QStringLiteral("Ок"), this), QStringLiteral("sButton1"), QStringLiteral("Ок"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(sLabelFX1, 0, 0);
    grid->addWidget(sTimePicker1, 0, 1);
    grid->addWidget(sLabelFX2, 1, 0);
    grid->addWidget(sTimePicker2, 1, 1);
    grid->addWidget(sCheckBox1, 2, 0, 1, 2);
    grid->addWidget(sCheckBox2, 3, 0, 1, 2);
    grid->addWidget(sButton1, 4, 1, Qt::AlignRight);
    // The dialog is held at its layout's size hint and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(sButton1, &QPushButton::clicked, this, &TForm2::sButton1Click);
    FormCreate();
    // Without a schedule the dialog only loads and saves its settings.
    if (schedule)
        driveSchedule(schedule);
}

void TForm2::FormCreate() {
    // The keys' defaults are the controls' designed values, which they hold at this point.
    const settings::IniFile ini(settings::filePath(QStringLiteral("Config.ini")));
    setTimeText(sTimePicker1, config::read(ini, config::kSwitchOffTime));
    setTimeText(sTimePicker2, config::read(ini, config::kSwitchOnTime));
    // The stored text counts as checked when it is a nonzero integer; "abc" or a missing key falls
    // back to false.
    sCheckBox1->setChecked(config::read(ini, config::kTimerEnabled));
    sCheckBox2->setChecked(config::read(ini, config::kPowerOff));
}

void TForm2::driveSchedule(scheduler::Schedule* schedule) {
    // The present values are pushed before the connections are made, because the signals only
    // report later changes.
    schedule->setStopTime(sTimePicker1->time().toString(kTimeFormat));
    schedule->setStartTime(sTimePicker2->time().toString(kTimeFormat));
    schedule->setEnabled(sCheckBox1->isChecked());
    schedule->setPowerOff(sCheckBox2->isChecked());
    // The schedule is the connections' context object, so the connections end when the schedule is
    // destroyed.
    connect(sTimePicker1, &QTimeEdit::timeChanged, schedule,
            [schedule](QTime time) { schedule->setStopTime(time.toString(kTimeFormat)); });
    connect(sTimePicker2, &QTimeEdit::timeChanged, schedule,
            [schedule](QTime time) { schedule->setStartTime(time.toString(kTimeFormat)); });
    connect(sCheckBox1, &QCheckBox::toggled, schedule, &scheduler::Schedule::setEnabled);
    connect(sCheckBox2, &QCheckBox::toggled, schedule, &scheduler::Schedule::setPowerOff);
}

void TForm2::FormDestroy() {}

void TForm2::sButton1Click() {
    // The four keys in one replacement of Config.ini.
    settings::IniFile ini(settings::filePath(QStringLiteral("Config.ini")));
    // The batch loads the file once, the four writes change only the batch's copy, and commitBatch
    // replaces the file once; a batch already open on this path is joined, and storing is left to
    // its owner.
    ini.beginBatch();
    config::write(ini, config::kSwitchOffTime, sTimePicker1->time().toString(kTimeFormat));
    config::write(ini, config::kSwitchOnTime, sTimePicker2->time().toString(kTimeFormat));
    config::write(ini, config::kTimerEnabled, sCheckBox1->isChecked());
    config::write(ini, config::kPowerOff, sCheckBox2->isChecked());
    ini.commitBatch();
    // The dialog is hidden rather than destroyed, so its connections stay in place and later
    // changes keep reaching the schedule.
    hide();
}
