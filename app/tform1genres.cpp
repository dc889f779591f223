// The genre lists over the master channel list: which one is shown, and a choice in one,
// which the player tunes through its select-and-play sequence.

#include <QComboBox>
#include <QCursor>
#include <QMenu>

#include "app/pages/controlpage.h"
#include "app/tform1.h"
#include "playback/player.h"
#include "stations/genres.h"

void TForm1::sSpeedButton6Click() {
    PopupMenu3->popup(QCursor::pos());
}

void TForm1::N2Click() {
    for (QComboBox* list : m_control->genreLists)
        list->hide();
}

void TForm1::showGenre(int genre) {
    for (int g = 0; g < ControlPage::kGenreListCount; ++g) {
        if (g != genre)
            m_control->genreLists[std::size_t(g)]->hide();
    }
    if (genre >= 0 && genre < ControlPage::kGenreListCount) {
        QComboBox* list = m_control->genreLists[std::size_t(genre)];
        list->show();
        list->raise();
    }
}

void TForm1::genreListChange(int genre) {
    if (genre < 0 || genre >= ControlPage::kGenreListCount)
        return;
    const QString name = m_control->genreLists[std::size_t(genre)]->currentText();
    const int master = stations::masterIndexInGenre(genre, name);
    if (master >= 0)
        m_player->selectAndPlay(name, master);
}
