// The genre lists over the master channel list, and the composition of stream addresses.

#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>

#include "app/controls.h"
#include "app/pages/controlpage.h"
#include "app/pages/settingspage.h"
#include "app/tform1.h"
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
    for (int master : stations::genres()[std::size_t(genre)].entries) {
        if (QString::fromUtf8(stations::catalog()[std::size_t(master)].name) == name) {
            selectAndPlay(name, master);
            return;
        }
    }
}

void TForm1::selectAndPlay(const QString& name, int masterIndex) {
    m_control->Label14->setText(name);
    resetMute();
    controls::setImageIndex(m_control->sSpeedButton2, 0);
    EndRecording();
    // Selected without the list's change action: the press below tunes it.
    controls::selectQuietly(m_control->sComboBox1, masterIndex);
    startSelectedChannel();
}

void TForm1::BuildAddress128K() {
    buildAddress(stations::Quality::K128);
}

void TForm1::BuildAddress22K() {
    buildAddress(stations::Quality::K22);
}

void TForm1::buildAddress(stations::Quality quality) {
    const stations::AddressTexts texts = stations::composeAddress(
        m_hosts, m_settings->sComboBox2->currentIndex(), m_control->sComboBox1->currentIndex(), quality,
        {m_control->Label7->text(), m_control->Label1->text()});
    m_control->Label7->setText(texts.prefix);
    m_control->Label1->setText(texts.address);
}
