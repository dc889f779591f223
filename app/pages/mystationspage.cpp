#include "app/pages/mystationspage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/controls.h"
#include "settings/inifile.h"

using controls::named;

namespace {

constexpr int kNameColumnWidth = 133;
constexpr int kAddressColumnWidth = 296;
// A damaged "Count" must not make the start-up add rows for ever.
constexpr int kMaxStations = 1000;

bool rowIsEmpty(const QTableWidget* table, int row) {
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem* item = table->item(row, column);
        if (item && !item->text().isEmpty())
            return false;
    }
    return true;
}

}  // namespace

MyStationsPage::MyStationsPage(QWidget* parent) : QWidget(parent) {
    ValueListEditor1 = named(new QTableWidget(1, 2, this), QStringLiteral("ValueListEditor1"),
                             QStringLiteral("Мои станции"));
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("Название канала"), QStringLiteral("URL адрес канала")});
    ValueListEditor1->setColumnWidth(0, kNameColumnWidth);
    ValueListEditor1->setColumnWidth(1, kAddressColumnWidth);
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

void MyStationsPage::addStation(const QString& name, const QString& address) {
    QTableWidget* table = ValueListEditor1;
    int row = table->currentRow();
    if (row < 0 || !rowIsEmpty(table, row)) {
        row = table->rowCount();
        table->insertRow(row);
    }
    table->setItem(row, 0, new QTableWidgetItem(name));
    table->setItem(row, 1, new QTableWidgetItem(address));
}

void MyStationsPage::loadIniFiles(const settings::IniFile& file) {
    const int count = std::min(file.readInteger(QStringLiteral("RowCount"), QStringLiteral("Count"), 0),
                               kMaxStations + 1);
    for (int i = 1; i < count; ++i) {
        const QString n = QString::number(i);
        const QString name = file.readString(QStringLiteral("Channel"), QStringLiteral("Name") + n, QString());
        // As the add button: a station without a name is not added.
        if (!name.isEmpty())
            addStation(name, file.readString(QStringLiteral("Channel"), QStringLiteral("Url") + n, QString()));
    }
}
