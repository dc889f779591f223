/*
 * Implements the naming helpers. The dynamic properties "ImageIndex" and "Tag" carry per-control
 * numbers, and imageButton goes through named and setImageIndex, so a button's property and its
 * picture are set together.
 */
#include "app/controls.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSignalBlocker>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVariant>

#include "app/buttonimages.h"

namespace controls {

void describeLabel(QLabel* label, const QString& role) {
    // What a reader is told as the name: the text, as plain text where it is rich (a link).
    const QString text = label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text())
                             ? label->text()
                             : QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    // The role is dropped when it equals the shown text, so a reader does not hear it twice: a
    // label reading "Открыть чат" with that same role gets no description.
    label->setAccessibleDescription(role == text ? QString() : role);
}

QToolButton* imageButton(QWidget* parent, const QString& objectName, int index,
                         const QString& hint) {
    auto* button = named(new QToolButton(parent), objectName, hint);
    button->setAutoRaise(true);
    button->setIconSize(QSize(kButtonImageSize, kButtonImageSize));
    button->setToolTip(hint);
    setImageIndex(button, index);
    return button;
}

void setImageIndex(QToolButton* button, int index) {
    button->setProperty("ImageIndex", index);
    button->setIcon(buttonImage(index));
}

int imageIndex(const QWidget* button) {
    // A button without the property reads as 0, the play picture.
    return button->property("ImageIndex").toInt();
}

void setTag(QObject* control, int value) {
    control->setProperty("Tag", value);
}

int tag(const QObject* control) {
    // An unset Tag reads as 0.
    return control->property("Tag").toInt();
}

void selectQuietly(QComboBox* list, int index) {
    const QSignalBlocker blocker(list);
    // An out-of-range index, such as 5 in a three-entry list or any negative value, clears the
    // selection.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

QAction* menuEntry(QMenu* menu, const QString& objectName, const QString& caption,
                   int index) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(objectName);
    if (index >= 0)
        action->setIcon(buttonImage(index));
    return action;
}

}  // namespace controls
