// The audio engine's set-up on the main window: the start-up's proxy copy, pre-buffering,
// device list and initialisation, the output device choice and refresh, the proxy switch,
// the buffer menu, and the engine's release at the end.

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include "app/captions.h"
#include "app/controls.h"
#include "app/pages/settingspage.h"
#include "app/tform1.h"
#include "playback/player.h"
#include "playback/tuner.h"

void TForm1::copyProxyText() {
    m_player->setProxyText(m_settings->ed_ProxyServer->text());
    tuner()->copyProxy(m_settings->ed_ProxyServer->text());
}

void TForm1::setNetPreBuffer() {
    playback::Tuner::setNetworkPreBuffer();
}

void TForm1::listOutputDevices() {
    m_settings->sComboBox25->addItems(playback::Tuner::outputDevices());
}

void TForm1::loadAacPlugin() {
    playback::Tuner::loadAacPlugin();
}

void TForm1::setPlaylistProcessing() {
    playback::Tuner::setPlaylistProcessing();
}

bool TForm1::initAudio() {
    // The stored index, not the list's selection: a stored device that has gone away still
    // counts as chosen and fails, rather than sending the sound somewhere else unasked.
    const bool chosen = m_storedDevice >= 0;
    if (playback::Tuner::initOutput(chosen ? m_storedDevice + 1 : audio::kDefaultDevice)) {
        m_engineStarted = true;
        return true;
    }
    // Without a working default device the player starts all the same; streams then fail
    // and the watchdog keeps trying.
    if (!chosen)
        return true;
    playback::Tuner::releaseEngine();
    m_audioStartFailed = true;
    QMessageBox box(QMessageBox::Critical, captions::kProgramTitle,
                    QStringLiteral("Cannot start default recording device!"), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("audioStartError"));
    box.exec();
    return false;
}

void TForm1::releaseAudio() {
    m_player->shutDown();
}

void TForm1::sComboBox25Change() {
    m_player->chooseDevice(m_settings->sComboBox25->currentIndex());
    m_engineStarted = true;
}

void TForm1::sSpeedButton8Click() {
    // Back to "no device chosen": the default device now and at the next start. The list
    // keeps the devices found at start-up.
    controls::selectQuietly(m_settings->sComboBox25, -1);
    m_player->chooseDevice(-1);
    m_engineStarted = true;
}

void TForm1::ed_ProxyServerChange() {
    // The text itself reaches the engine by the proxy copy at the next start of playback.
    m_player->switchProxy(m_settings->sCheckBox2->isChecked());
}

void TForm1::sButton14Click() {
    m_settings->PopupMenu4->popup(QCursor::pos());
}

void TForm1::bufferMenuClick(int entry) {
    // The stream is freed; while the glyph shows playing, the watchdog creates it anew with
    // the new length, otherwise the next start of playback uses it.
    m_player->chooseBuffer(entry);
}
