/*
 * Runs each dialog modally as a stack object parented to the main window, and passes URLs to the
 * desktop.
 */
#include "app/listdialogs.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>

#include "app/captions.h"

QString ListDialogs::askText(const QString& title, const QString& prompt) {
    QInputDialog dialog(m_window);
    dialog.setObjectName(QStringLiteral("listInput"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(QString());
    // Cancel and an empty answer both return an empty string.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void ListDialogs::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, captions::kProgramTitle, text, QMessageBox::Ok, m_window);
    box.setObjectName(QStringLiteral("listMessage"));
    // Plain text keeps markup in a name from being rendered.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool ListDialogs::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
