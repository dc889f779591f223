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
#include "app/favouritesfile.h"
#include "app/pages/chatpage.h"
#include "app/pages/controlpage.h"
#include "app/pages/equalizerpage.h"
#include "app/pages/settingspage.h"
#include "settings/configkeys.h"
#include "settings/paths.h"
#include "app/tform1.h"
#include "sound/spectrumview.h"

namespace config = settings::config;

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
    ControlPage* c = m_control;
    SettingsPage* s = m_settings;
    EqualizerPage* e = m_equalizer;
    settings::IniFile& ini = m_config;

    config::write(ini, config::kVolume, c->sTrackBar1->value());
    config::write(ini, config::kCutPause, s->sTrackBar14->value());
    config::write(ini, config::kBalance, e->sTrackBar13->value());
    const QRect frame = frameGeometry();
    config::write(ini, config::kFormLeft, frame.x());
    config::write(ini, config::kFormTop, frame.y());
    config::write(ini, config::kFormWidth, frame.width());
    config::write(ini, config::kFormHeight, frame.height());
    // currentIndex() is -1 for a list without a selection.
    config::write(ini, config::kRecordingQualityIndex, s->sComboBox24->currentIndex());
    config::write(ini, config::kChannelIndex, c->sComboBox1->currentIndex());
    config::write(ini, config::kServerIndex, s->sComboBox2->currentIndex());
    config::write(ini, config::kThemeIndex, s->sComboBox3->currentIndex());
    config::write(ini, config::kPresetIndex, e->sComboBox5->currentIndex());
    config::write(ini, config::kOutputDeviceIndex, s->sComboBox25->currentIndex());
    config::write(ini, config::kAutoplay, s->sCheckBox1->isChecked());
    config::write(ini, config::kStartInTray, s->sCheckBox3->isChecked());
    config::write(ini, config::kTitleBalloon, s->sCheckBox4->isChecked());
    config::write(ini, config::kClock, s->sCheckBox5->isChecked());
    config::write(ini, config::kTransparency, s->sTrackBar2->value());
    config::write(ini, config::kSpectrumStyle, m_spectrum->painter().Mode());
    config::write(ini, config::kRecordingFolder, s->sDirectoryEdit1->text());
    config::write(ini, config::kNickname, m_chat->sEdit2->text());
    config::write(ini, config::kQuality128K, s->sRadioButton1->isChecked());
    config::write(ini, config::kQuality22K, s->sRadioButton2->isChecked());
    config::write(ini, config::kAutostart, s->sCheckBox6->isChecked());
    for (std::size_t b = 0; b < e->bands.size(); ++b)
        config::write(ini, config::kEqualizerBands[b], e->bands[b]->value());
    config::write(ini, config::kChatJoinLeaveSignal, m_chat->sCheckBox7->isChecked());
    config::write(ini, config::kChatPublicSignal, m_chat->sCheckBox8->isChecked());
    config::write(ini, config::kChatPrivateSignal, m_chat->sCheckBox9->isChecked());
    config::write(ini, config::kChatReconnect, m_chat->sCheckBox10->isChecked());
}

void TForm1::saveFavourites() {
    QStringList entries;
    for (int i = 0; i < m_control->sComboBox4->count(); ++i)
        entries << m_control->sComboBox4->itemText(i);
    settings::IniFile file(settings::filePath(QStringLiteral("favorites.ini")));
    favourites::save(file, entries);
}
