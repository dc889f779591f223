#pragma once
// Small helpers for building windows whose controls keep their given names. Every control
// gets its name as objectName (tests find it with findChild) and an accessible name, because
// assistive technology does not see object names.

#include <QString>

class QComboBox;
class QMenu;
class QObject;
class QAction;
class QToolButton;
class QWidget;

namespace controls {

// Names the widget and gives it its accessible name; returns it for chaining.
template <typename T>
T* named(T* widget, const QString& objectName, const QString& accessibleName) {
    widget->setObjectName(objectName);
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
