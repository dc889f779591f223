#include "app/accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace accessibility {

namespace {

// A plain widget as Qt presents it, except that a top-level window is a frame or a dialog.
// The role is decided when asked: a page is built as a window of its own and only then put
// into its tab widget, and Qt keeps an interface for the object's whole life.
class PlainWidget : public QAccessibleWidget {
public:
    explicit PlainWidget(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override {
        const QWidget* w = widget();
        if (!w->isWindow())
            return QAccessibleWidget::role();
        switch (w->windowType()) {
        case Qt::Window:
            return QAccessible::Window;
        case Qt::Dialog:
            return QAccessible::Dialog;
        default:
            return QAccessibleWidget::role();
        }
    }
};

QAccessibleInterface* plainWidgetFactory(const QString& className, QObject* object) {
    // Asked for each class of the object's line, most derived first: a class Qt presents
    // in its own way (dialogs, menus, buttons …) has matched before "QWidget" comes.
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || className != QLatin1String("QWidget"))
        return nullptr;
    return new PlainWidget(widget);
}

}  // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(plainWidgetFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace accessibility
