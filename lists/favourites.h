#pragma once
// The favourites: catalog channels (and own stations) the listener keeps by name, in the order
// of adding, without duplicates. Choosing one plays it; the entry chosen last stays selected,
// and the remove control acts on it, while the list itself shows the text "Избранное" after
// every start of playback ("Добавлена" after an add, "Удалена" after a removal).
//
// The list lives in memory and goes to favorites.ini at the end of the program; a removal
// writes the remaining list at once.
//
// Everything runs on the GUI thread.

#include <QObject>
#include <QStringList>

namespace playback {
class Player;
}

namespace lists {

class MyStations;
class Prompts;

class Favourites : public QObject {
    Q_OBJECT
public:
    // `own` lets a favourite that names no catalog channel play the own station of that name.
    Favourites(playback::Player* player, const MyStations* own, Prompts* prompts,
               QObject* parent = nullptr);

    const QStringList& entries() const { return m_entries; }
    // The entry chosen last, -1 when none is.
    int selected() const { return m_selected; }
    // What the list shows in place of the selected entry: "Избранное", "Добавлена",
    // "Удалена"; empty while the entry just chosen shows its own name (until its stream
    // starts).
    const QString& text() const { return m_text; }

    // favorites.ini into the list, nothing chosen.
    void load();
    // The list into favorites.ini, whole; false when the file was not replaced.
    bool save();

    // sButton2Click: the channel the master list shows joins the list, unless it is there.
    void add();
    // sButton4Click: the entry chosen last leaves the list and the file.
    void remove();
    // sComboBox4Change: the entry at `index` is played.
    void choose(int index);

    static QString listText();
    static QString duplicateMessage();
    // Told when a favourite names neither a channel of the catalog nor an own station.
    static QString unknownMessage(const QString& name);

signals:
    void changed();
    // A favourite starts: every genre list is hidden.
    void genreListsHidden();

private:
    void show(int selected, const QString& text);

    playback::Player* m_player;
    const MyStations* m_own;
    Prompts* m_prompts;
    QStringList m_entries;
    int m_selected = -1;
    QString m_text = listText();
};

}  // namespace lists
