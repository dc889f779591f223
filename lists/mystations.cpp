/*
 * Keeps the listener's own stations as name-and-address rows with a current row, read from and
 * written to Mystation.ini. An empty row stands for no station: place fills it before appending,
 * and remove puts one back when the last row goes. add asks for an address and then a name through
 * Prompts and saves the file. play hands the current row to the Player after the genre lists are
 * hidden.
 */
#include "lists/mystations.h"

#include <algorithm>

#include "lists/mystationsfile.h"
#include "lists/prompts.h"
#include "playback/player.h"
#include "settings/inifile.h"
#include "settings/paths.h"

namespace lists {
namespace {

settings::IniFile stationsFile() {
    return settings::IniFile(settings::filePath(QStringLiteral("Mystation.ini")));
}

}  // namespace

MyStations::MyStations(playback::Player* player, Prompts* prompts, QObject* parent)
    : QObject(parent), m_player(player), m_prompts(prompts) {}

QString MyStations::addressTitle() {
    return QStringLiteral("Введите адрес радио");
}

QString MyStations::addressPrompt() {
    return QStringLiteral("Например: http://stream.example.com:8102/sd90_320");
}

QString MyStations::nameTitle() {
    return QStringLiteral("Введите имя радио");
}

QString MyStations::namePrompt() {
    return QStringLiteral("Например: Супердискотека 90-х");
}

bool MyStations::hasStations() const {
    // front() needs at least one row; a single empty row counts as no stations.
    return m_rows.size() > 1 || !m_rows.front().isEmpty();
}

// Choosing the current row again emits no changed().
void MyStations::setCurrentRow(int row) {
    if (row < 0 || row >= m_rows.size() || row == m_current)
        return;
    m_current = row;
    emit changed();
}

// Empty rows never match, and among duplicate names the first row wins.
const Station* MyStations::find(const QString& name) const {
    const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                 [&name](const Station& s) { return !s.isEmpty() && s.name == name; });
    return it != m_rows.end() ? &*it : nullptr;
}

// With rows [empty] and current 0, a first station fills row 0 and a second is appended.
void MyStations::place(const Station& station) {
    if (m_rows.at(m_current).isEmpty())
        m_rows[m_current] = station;
    else
        m_rows.append(station);
}

// Loaded stations go after the rows already held; nothing is cleared first.
void MyStations::loadIniFiles() {
    for (const Station& station : loadStations(stationsFile()))
        place(station);
    emit changed();
}

bool MyStations::saveIniFiles() {
    settings::IniFile file = stationsFile();
    return saveStations(file, m_rows);
}

void MyStations::add() {
    const QString address = m_prompts->askText(addressTitle(), addressPrompt());
    if (address.isEmpty())
        return;
    const QString name = m_prompts->askText(nameTitle(), namePrompt());
    if (!name.isEmpty()) {
        place({name, address});
        emit changed();
    }
    // Written even when the name was left empty and nothing changed.
    saveIniFiles();
}

void MyStations::remove() {
    if (!hasStations())
        return;
    m_rows.removeAt(m_current);
    if (m_rows.isEmpty())
        m_rows.append(Station{});
    // For example, 3 rows with the current row at 2: after the removal 2 rows remain and the
    // current row is min(2, 1) = 1.
    m_current = std::min(m_current, int(m_rows.size()) - 1);
    emit changed();
    saveIniFiles();
}

void MyStations::play() {
    const Station station = m_rows.at(m_current);
    // The empty row is no station: there is nothing to open.
    if (station.address.isEmpty())
        return;
    emit genreListsHidden();
    m_player->playStation(station.name, station.address);
}

}  // namespace lists
