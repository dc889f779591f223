/*
 * Shows the listener's stations as the rows of a two-column table (names and stream addresses)
 * that cannot be edited in place, with add and remove buttons below it. showStations rewrites the
 * rows from the list it is given and sets the current row while the table's signals are blocked. A
 * refresh of the view therefore reaches no connected slot as if the user had changed it.
 */
#include "app/pages/mystationspage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/controls.h"

using controls::named;

namespace {

constexpr int kNameColumnWidth = 133;
constexpr int kAddressColumnWidth = 296;

}  // namespace

MyStationsPage::MyStationsPage(QWidget* parent) : QWidget(parent) {
    ValueListEditor1 = named(new QTableWidget(1, 2, this), QStringLiteral("ValueListEditor1"),
                             QStringLiteral("Мои станции"));
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("Название канала"), QStringLiteral("URL адрес канала")});
    ValueListEditor1->setColumnWidth(0, kNameColumnWidth);
    ValueListEditor1->setColumnWidth(1, kAddressColumnWidth);
    // The address column takes whatever width is left after the name column.
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
    ValueListEditor1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ValueListEditor1->setCurrentCell(0, 0);

    Button1 = named(new QPushButton(QStringLiteral("Добавить"), this), QStringLiteral("Button1"),
                    QStringLiteral("Добавить"));
    Button2 = named(new QPushButton(QStringLiteral("Удалить"), this), QStringLiteral("Button2"),
                    QStringLiteral("Удалить"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(ValueListEditor1, 1);
    layout->addLayout(buttons);
}

void MyStationsPage::showStations(const QList<lists::Station>& rows, int current) {
    QTableWidget* table = ValueListEditor1;
    // The blocker silences the table until the function returns, so neither the row-count change
    // nor setCurrentCell emits anything.
    const QSignalBlocker block(table);
    table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const QString texts[] = {rows.at(row).name, rows.at(row).address};
        for (int column = 0; column < 2; ++column) {
            // Rows added by setRowCount have no items yet, so each missing cell gets a new item. A
            // cell that already has one keeps it and only gets new text.
            QTableWidgetItem* item = table->item(row, column);
            if (!item)
                table->setItem(row, column, item = new QTableWidgetItem);
            item->setText(texts[column]);
        }
    }
    table->setCurrentCell(current, 0);
}
