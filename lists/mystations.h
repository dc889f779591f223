#pragma once
// "Мои станции": the listener's own stations, any stream address with a name, in the rows of
// a grid that always shows at least one row (one empty row when there is no station). Adding
// asks for the address and the name, removing deletes the current row, and both rewrite
// Mystation.ini at once; playing a row runs the player's own-station start.
//
// Everything runs on the GUI thread.

#include <QList>
#include <QObject>

#include "lists/station.h"

namespace playback {
class Player;
}

namespace lists {

class Prompts;

class MyStations : public QObject {
    Q_OBJECT
public:
    MyStations(playback::Player* player, Prompts* prompts, QObject* parent = nullptr);

    // The grid's rows: at least one; a single empty row stands for no station.
    const QList<Station>& rows() const { return m_rows; }
    bool hasStations() const;
    // The row last selected; added stations go into it while it is empty.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    // The first station of this name, or null.
    const Station* find(const QString& name) const;

    // LoadIniFiles: the rows of Mystation.ini, each added as the add button adds a station.
    void loadIniFiles();
    // SaveIniFiles: the whole list into Mystation.ini; false when the file was not replaced.
    bool saveIniFiles();

    // Button1Click: asks for the address, then the name; a station with both is added, and
    // the file is written unless the address dialog was cancelled.
    void add();
    // Button2Click: the current row is deleted and the file written; nothing with no station.
    void remove();
    // ValueListEditor1DblClick: plays the current row's station.
    void play();

    // The address dialog's texts.
    static QString addressTitle();
    static QString addressPrompt();
    static QString nameTitle();
    static QString namePrompt();

signals:
    // The rows or the current row changed.
    void changed();
    // A station starts: every genre list is hidden, as at any choice outside them.
    void genreListsHidden();

private:
    void place(const Station& station);

    playback::Player* m_player;
    Prompts* m_prompts;
    QList<Station> m_rows{Station{}};
    int m_current = 0;
};

}  // namespace lists
