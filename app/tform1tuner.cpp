// The tuner's handlers on the main window: each forwards the listener's action to the player,
// which runs the start-playback, stop-playback and select-and-play sequences in their fixed
// orders. The title's copying and scrolling are the window's own.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include "app/pages/controlpage.h"
#include "app/pages/equalizerpage.h"
#include "app/pages/settingspage.h"
#include "app/tform1.h"
#include "playback/player.h"
#include "playback/tuner.h"

playback::Tuner* TForm1::tuner() const {
    return m_player->tuner();
}

void TForm1::EndRecording() {
    m_player->endRecording();
}

void TForm1::sButton1Click() {
    m_player->playOrStop();
}

void TForm1::sComboBox1Change() {
    m_player->chooseChannel(m_control->sComboBox1->currentIndex());
}

void TForm1::sComboBox2Change() {
    m_player->chooseServer(m_settings->sComboBox2->currentIndex());
}

void TForm1::sRadioButton1Click() {
    m_player->chooseQuality(stations::Quality::K128);
}

void TForm1::sRadioButton2Click() {
    m_player->chooseQuality(stations::Quality::K22);
}

void TForm1::Timer4Timer() {
    m_player->watchdogTick();
}

void TForm1::sTrackBar1Change() {
    m_player->setVolume(m_control->sTrackBar1->value());
}

void TForm1::sSpeedButton7Click() {
    m_player->toggleMute();
}

void TForm1::bandChange(int band) {
    if (band >= 0 && band < int(m_equalizer->bands.size()))
        m_player->setBand(band, m_equalizer->bands[std::size_t(band)]->value());
}

void TForm1::sTrackBar13Change() {
    m_player->setBalance(m_equalizer->sTrackBar13->value());
}

void TForm1::BuildAddress128K() {
    m_player->buildAddress(stations::Quality::K128);
}

void TForm1::BuildAddress22K() {
    m_player->buildAddress(stations::Quality::K22);
}

void TForm1::SongChangeProc(const playback::TitleRead& title) {
    RefreshTitle(title);
    CutRecording(title);
}

void TForm1::Label2Click() {
    QApplication::clipboard()->setText(m_control->Label2->text());
}

void TForm1::Timer5Timer() {
    QLabel* label = m_control->Label2;
    // The label's width follows its text, whoever wrote it.
    label->resize(label->sizeHint());
    label->move(playback::scrollLeft(label->x(), label->width(), width()), label->y());
}
