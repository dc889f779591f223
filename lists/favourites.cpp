#include "lists/favourites.h"

#include "lists/favouritesfile.h"
#include "lists/mystations.h"
#include "lists/prompts.h"
#include "playback/player.h"
#include "settings/inifile.h"
#include "settings/paths.h"
#include "stations/catalog.h"

namespace lists {
namespace {

settings::IniFile favouritesFile() {
    return settings::IniFile(settings::filePath(QStringLiteral("favorites.ini")));
}

}  // namespace

Favourites::Favourites(playback::Player* player, const MyStations* own, Prompts* prompts,
                       QObject* parent)
    : QObject(parent), m_player(player), m_own(own), m_prompts(prompts) {
    // Every start of playback puts the list's text back; the selection stays.
    connect(m_player, &playback::Player::favouritesReset, this,
            [this] { show(m_selected, listText()); });
}

QString Favourites::listText() {
    return QStringLiteral("Избранное");
}

QString Favourites::duplicateMessage() {
    return QStringLiteral("Эта станция уже есть в избранном");
}

QString Favourites::unknownMessage(const QString& name) {
    return QStringLiteral("Станции «%1» нет ни в списке станций, ни в «Мои станции»").arg(name);
}

void Favourites::show(int selected, const QString& text) {
    if (selected == m_selected && text == m_text)
        return;
    m_selected = selected;
    m_text = text;
    emit changed();
}

void Favourites::load() {
    m_entries = loadFavourites(favouritesFile());
    m_selected = -1;
    m_text = listText();
    emit changed();
}

bool Favourites::save() {
    settings::IniFile file = favouritesFile();
    return saveFavourites(file, m_entries);
}

void Favourites::add() {
    const playback::Selection& selection = m_player->selection();
    // With a catalog channel chosen the current station name decides about duplicates. An own
    // station playing has no catalog entry: its name, which the master list shows, is added
    // and compared instead.
    const bool catalogChannel = selection.channel >= 0;
    const QString& known = catalogChannel ? m_player->state().stationName : selection.channelText;
    if (m_entries.contains(known)) {
        m_prompts->showMessage(duplicateMessage());
        return;
    }
    m_entries.append(selection.channelText);
    show(m_selected, QStringLiteral("Добавлена"));
}

void Favourites::remove() {
    if (m_selected >= 0 && m_selected < m_entries.size())
        m_entries.removeAt(m_selected);
    show(-1, QStringLiteral("Удалена"));
    // The file follows at once, whole: a program killed after a removal keeps the others.
    save();
}

void Favourites::choose(int index) {
    if (index < 0 || index >= m_entries.size())
        return;
    const QString name = m_entries.at(index);
    // Its own name shows until the start puts the list's text back.
    show(index, QString());
    const int master = stations::findChannel(name);
    if (master >= 0) {
        emit genreListsHidden();
        m_player->selectAndPlay(name, master, false);
        return;
    }
    if (const Station* station = m_own ? m_own->find(name) : nullptr) {
        emit genreListsHidden();
        m_player->playStation(station->name, station->address);
        return;
    }
    // Played as whatever the master list holds, it would be another station under this name.
    show(index, listText());
    m_prompts->showMessage(unknownMessage(name));
}

}  // namespace lists
