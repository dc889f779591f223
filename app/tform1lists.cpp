// The lists on the main window: the favourites on the page "Управление", the grid of "Мои
// станции" and the title search's menu. The controllers of lists/ own the lists and their
// sequences; the handlers forward to them and the window shows what they hold.
//
// The favourites list shows a text of its own ("Избранное", "Добавлена", "Удалена") while an
// entry stays chosen: a combo box shows its placeholder only with no item current, so the
// controller keeps the chosen entry and the list shows it in bold in its drop-down.

#include <QComboBox>
#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>

#include "app/pages/controlpage.h"
#include "app/pages/mystationspage.h"
#include "app/tform1.h"
#include "lists/favourites.h"
#include "lists/mystations.h"
#include "lists/tracksearch.h"

void TForm1::sButton2Click() {
    m_favourites->add();
}

void TForm1::sButton4Click() {
    m_favourites->remove();
}

void TForm1::sComboBox4Change() {
    m_favourites->choose(m_control->sComboBox4->currentIndex());
}

void TForm1::Button1Click() {
    m_ownStations->add();
}

void TForm1::Button2Click() {
    m_ownStations->remove();
}

void TForm1::ValueListEditor1DblClick() {
    m_ownStations->play();
}

void TForm1::sButton6Click() {
    PopupMenu2->popup(QCursor::pos());
}

void TForm1::searchMenuClick(int service) {
    m_search->search(service, m_control->Label2->text());
}

void TForm1::connectLists() {
    connect(m_favourites, &lists::Favourites::changed, this, &TForm1::showFavourites);
    connect(m_favourites, &lists::Favourites::genreListsHidden, this, &TForm1::N2Click);
    connect(m_ownStations, &lists::MyStations::changed, this, &TForm1::showOwnStations);
    connect(m_ownStations, &lists::MyStations::genreListsHidden, this, &TForm1::N2Click);
}

void TForm1::showFavourites() {
    QComboBox* list = m_control->sComboBox4;
    const QSignalBlocker block(list);
    const QStringList& entries = m_favourites->entries();
    bool same = list->count() == entries.size();
    for (int i = 0; same && i < list->count(); ++i)
        same = list->itemText(i) == entries.at(i);
    if (!same) {
        list->clear();
        list->addItems(entries);
    }
    QFont chosen = list->font();
    chosen.setBold(true);
    for (int i = 0; i < list->count(); ++i)
        list->setItemData(i, i == m_favourites->selected() ? QVariant(chosen) : QVariant(), Qt::FontRole);
    const QString& text = m_favourites->text();
    list->setPlaceholderText(text.isEmpty() ? lists::Favourites::listText() : text);
    list->setCurrentIndex(text.isEmpty() ? m_favourites->selected() : -1);
}

void TForm1::showOwnStations() {
    m_myStations->showStations(m_ownStations->rows(), m_ownStations->currentRow());
}
