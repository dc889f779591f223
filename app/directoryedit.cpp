/*
 * Puts a line edit and a browse button in a margin-free row; the button opens the folder chooser
 * and writes the chosen folder back into the edit.
 */
#include "app/directoryedit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardPaths>
#include <QToolButton>

DirectoryEdit::DirectoryEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_browse(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit);
    layout->addWidget(m_browse);
    m_browse->setText(QStringLiteral("…"));
    m_browse->setAccessibleName(QStringLiteral("Обзор"));
    connect(m_browse, &QToolButton::clicked, this, &DirectoryEdit::browse);
    // Focus given to the whole widget goes to the line edit.
    setFocusProxy(m_edit);
}

QString DirectoryEdit::text() const {
    return m_edit->text();
}

void DirectoryEdit::setText(const QString& text) {
    m_edit->setText(text);
}

void DirectoryEdit::setMaxLength(int length) {
    m_edit->setMaxLength(length);
}

void DirectoryEdit::browse() {
    // Emitted before the text is read, so a handler's change to the field decides where the
    // chooser opens.
    emit browseClicked();
    // An empty field opens the chooser at the desktop.
    const QString start = m_edit->text().isEmpty()
                              ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                              : m_edit->text();
    // The chooser's title is this widget's accessible name; a cancelled chooser returns empty and
    // leaves the field unchanged.
    const QString chosen = QFileDialog::getExistingDirectory(this, accessibleName(), start);
    if (!chosen.isEmpty())
        m_edit->setText(chosen);
}
