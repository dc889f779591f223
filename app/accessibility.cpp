#include "app/accessibility.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QWidget>

namespace accessibility {

namespace {

QAccessibleInterface* windowFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Only for a plain QWidget: a class of Qt's own (dialogs, menus, pop-ups) is asked for
    // under its own name and keeps its role.
    if (!widget || className != QLatin1String("QWidget") || !widget->isWindow() || qobject_cast<QDialog*>(widget))
        return nullptr;
    switch (widget->windowType()) {
    case Qt::Window:
        return new QAccessibleWidget(widget, QAccessible::Window);
    case Qt::Dialog:
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    default:
        return nullptr;
    }
}

}  // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace accessibility
