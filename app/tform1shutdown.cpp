// The destroy step of the main window: autostart, the main writing of Config.ini in its fixed
// order, the favourites, and the release of the audio engine.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include "app/autostart.h"
#include "app/directoryedit.h"
#include "app/pages/chatpage.h"
#include "app/pages/controlpage.h"
#include "app/pages/equalizerpage.h"
#include "app/pages/settingspage.h"
#include "settings/preferences.h"
#include "settings/paths.h"
#include "app/tform1.h"
#include "lists/favourites.h"
#include "playback/player.h"
#include "recording/recorder.h"
#include "sound/spectrumview.h"

void TForm1::FormDestroy() {
    // A start-up that ended at the audio initialisation restored nothing: saving now would
    // put the defaults over the listener's settings, favourites and autostart entry.
    if (m_audioStartFailed)
        return;
    applyAutostart();
    writeSettings();
    saveFavourites();
    releaseAudio();
}

void TForm1::applyAutostart() {
    autostart::apply(m_settings->sCheckBox6->isChecked(), QCoreApplication::applicationFilePath());
}

void TForm1::writeSettings() {
    SettingsPage* s = m_settings;
    const playback::Selection& selection = m_player->selection();
    const playback::SoundSettings& sound = m_player->sound();
    settings::Preferences p;
    p.volume = sound.volume;
    p.balance = sound.balance;
    p.bands = sound.bands;
    p.channel = selection.channel;
    p.server = selection.server;
    p.quality128K = selection.quality == stations::Quality::K128;
    p.quality22K = selection.quality == stations::Quality::K22;
    const QRect frame = frameGeometry();
    p.formLeft = frame.x();
    p.formTop = frame.y();
    p.formWidth = frame.width();
    p.formHeight = frame.height();
    // currentIndex() is -1 for a list without a selection.
    p.cutPause = m_recorder->cutPause();
    p.recordingQuality = m_recorder->quality();
    p.theme = s->sComboBox3->currentIndex();
    p.preset = m_equalizer->sComboBox5->currentIndex();
    p.outputDevice = s->sComboBox25->currentIndex();
    p.autoplay = s->sCheckBox1->isChecked();
    p.startInTray = s->sCheckBox3->isChecked();
    p.titleBalloon = s->sCheckBox4->isChecked();
    p.clock = s->sCheckBox5->isChecked();
    p.transparency = s->sTrackBar2->value();
    p.spectrumStyle = m_spectrum->painter().Mode();
    p.recordingFolder = m_recorder->folder();
    p.nickname = m_chat->sEdit2->text();
    p.autostart = s->sCheckBox6->isChecked();
    p.chatJoinLeaveSignal = m_chat->sCheckBox7->isChecked();
    p.chatPublicSignal = m_chat->sCheckBox8->isChecked();
    p.chatPrivateSignal = m_chat->sCheckBox9->isChecked();
    p.chatReconnect = m_chat->sCheckBox10->isChecked();
    settings::savePreferences(m_config, p);
}

void TForm1::saveFavourites() {
    m_favourites->save();
}
