/*
 * Builds the updates page: a read-only notes area with a permanent vertical scroll bar that takes
 * the page's spare height, a download button kept at the right below it, and a hidden label
 * holding the program's own version text.
 */
#include "app/pages/updatespage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls.h"
#include "updates/version.h"

using controls::named;

UpdatesPage::UpdatesPage(QWidget* parent) : QWidget(parent) {
    sMemo1 = named(new QPlainTextEdit(this), QStringLiteral("sMemo1"), QStringLiteral("Описание обновления"));
    sMemo1->setReadOnly(true);
    sMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sButton15 = named(new QPushButton(QStringLiteral("Скачать"), this), QStringLiteral("sButton15"),
                      QStringLiteral("Скачать"));
    sLabel21 = named(new QLabel(QLatin1String(updates::kOwnVersion), this), QStringLiteral("sLabel21"),
                     QStringLiteral("Версия программы"));
    sLabel21->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    // Stretch 1 gives the notes all extra height, while the button row keeps only its own size.
    layout->addWidget(sMemo1, 1);
    layout->addWidget(sButton15, 0, Qt::AlignRight);
}
