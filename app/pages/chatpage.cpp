/*
 * Builds and names each control for tests and assistive technology, then lays out the visible ones
 * in a two-column grid. The hidden host label, port label and user-number field stay out of the
 * layout.
 */
#include "app/pages/chatpage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/controls.h"

using controls::named;

namespace {

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text) {
    return named(new QCheckBox(text, parent), name, text);
}

}  // namespace

ChatPage::ChatPage(QWidget* parent) : QWidget(parent) {
    const QString nameCaption = QStringLiteral("Имя в чате: ");
    sLabel24 = named(new QLabel(nameCaption, this), QStringLiteral("sLabel24"), nameCaption);
    // The field's accessible name drops the caption's trailing space.
    sEdit2 = named(new QLineEdit(this), QStringLiteral("sEdit2"), nameCaption.trimmed());
    // Makes the label the field's buddy, tying the two together for focus and assistive
    // technology.
    sLabel24->setBuddy(sEdit2);
    sCheckBox7 = checkBox(this, QStringLiteral("sCheckBox7"), QStringLiteral("Сигнал вошёл/вышел"));
    sCheckBox8 = checkBox(this, QStringLiteral("sCheckBox8"), QStringLiteral("Сигнал об общем сообщении"));
    sCheckBox9 = checkBox(this, QStringLiteral("sCheckBox9"), QStringLiteral("Сигнал о личном сообщении"));
    sCheckBox10 = checkBox(this, QStringLiteral("sCheckBox10"), QStringLiteral("Переподключаться при потере связи"));
    sButton16 = named(new QPushButton(QStringLiteral("Открыть чат"), this), QStringLiteral("sButton16"),
                      QStringLiteral("Открыть чат"));
    sLabel22 = named(new QLabel(this), QStringLiteral("sLabel22"), QStringLiteral("Адрес сервера чата"));
    // Plain text keeps a host name in this label from being read as markup.
    sLabel22->setTextFormat(Qt::PlainText);
    sLabel22->hide();
    // The port starts as 1001; the chat window reads it as text.
    sLabel23 = named(new QLabel(QStringLiteral("1001"), this), QStringLiteral("sLabel23"),
                     QStringLiteral("Порт сервера чата"));
    sLabel23->hide();
    sEdit3 = named(new QLineEdit(this), QStringLiteral("sEdit3"), QStringLiteral("Номер пользователя"));
    sEdit3->hide();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(sLabel24, 0, 0);
    grid->addWidget(sEdit2, 0, 1);
    int row = 1;
    // Rows 1 to 4 take the check boxes across both columns, and the button follows in row 5.
    for (QCheckBox* box : {sCheckBox7, sCheckBox8, sCheckBox9, sCheckBox10})
        grid->addWidget(box, row++, 0, 1, 2);
    grid->addWidget(sButton16, row++, 0, 1, 2, Qt::AlignLeft);
    // The empty row 6 takes the spare height, so the controls stay at the top; column 1 widens the
    // name field.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}
