#pragma once
// Small helpers for building windows whose controls keep their given names. Every control
// gets its name as objectName (tests find it with findChild) and what assistive technology
// needs, which does not see object names: a control its accessible name; a label its role
// as the description, since an accessible name would replace the text it shows.

#include <QLabel>
#include <QString>
#include <type_traits>

class QComboBox;
class QMenu;
class QObject;
class QAction;
class QToolButton;
class QWidget;

namespace controls {

// A label is read by its text (the song, the time, the address); `role`, what the label is,
// becomes its description unless it only repeats the text.
void describeLabel(QLabel* label, const QString& role);

// Names the widget and gives it its accessible name (a label: its role, see describeLabel);
// returns it for chaining.
template <typename T>
T* named(T* widget, const QString& objectName, const QString& accessibleName) {
    widget->setObjectName(objectName);
    if constexpr (std::is_base_of_v<QLabel, T>)
        describeLabel(widget, accessibleName);
    else
        widget->setAccessibleName(accessibleName);
    return widget;
}

// An image button of the shared picture list: the picture, its index as the dynamic property
// "ImageIndex", the hint as tooltip and accessible name.
QToolButton* imageButton(QWidget* parent, const QString& objectName, int imageIndex,
                         const QString& hint);
void setImageIndex(QToolButton* button, int imageIndex);
int imageIndex(const QWidget* button);

// The Tag flag that some controls carry (dynamic property "Tag").
void setTag(QObject* control, int tag);
int tag(const QObject* control);

// Selects `index` when it lies inside the list, otherwise nothing (-1). Runs no change
// action of the list: stored selections are restored with it.
void selectQuietly(QComboBox* list, int index);

// A menu entry with its given name and, when imageIndex >= 0, a picture of the shared list.
QAction* menuEntry(QMenu* menu, const QString& objectName, const QString& caption,
                   int imageIndex = -1);

}  // namespace controls
