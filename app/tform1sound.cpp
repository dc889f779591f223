// The equalizer presets and the spectrum display of the main window: their controllers in
// sound/, wired to the pages' controls, the tuner and Config.ini/Equalizer.ini.

#include <QColorDialog>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>

#include "app/captions.h"
#include "app/pages/controlpage.h"
#include "app/pages/equalizerpage.h"
#include "app/pages/settingspage.h"
#include "app/paintbox.h"
#include "app/tform1.h"
#include "playback/player.h"
#include "settings/paths.h"
#include "sound/equalizer.h"
#include "sound/spectrumview.h"

// Must run before the start-up's createSpectrumPainter(), which calls m_spectrum->clear() on what
// is created here. The spectrum view is handed Timer3 as its clock and a lambda that asks the
// player for its stream at each call, so a freed and recreated stream is picked up without
// rewiring.
void TForm1::connectSound() {
    EqualizerPage* e = m_equalizer;
    m_presets = new sound::Equalizer(settings::filePath(QStringLiteral("Equalizer.ini")), this);
    m_spectrum = new sound::SpectrumView(
        Timer3, [this] { return m_player->stream(); },
        settings::filePath(QStringLiteral("Config.ini")), this);

    // A preset moves the bands that change (and "default" the balance) on the playing stream;
    // the sliders show what the player then holds.
    connect(m_presets, &sound::Equalizer::bandChanged, m_player, &playback::Player::setBand);
    connect(m_presets, &sound::Equalizer::balanceChanged, m_player, &playback::Player::setBalance);
    connect(m_player, &playback::Player::spectrumClock, m_spectrum, &sound::SpectrumView::setClockEnabled);
    // activated fires only on a user's choice, so the quiet selection of the stored preset at
    // start-up does not load it onto the stream.
    connect(e->sComboBox5, &QComboBox::activated, this, &TForm1::sComboBox5Change);
    connect(e->sButton5, &QPushButton::clicked, this, &TForm1::sButton5Click);

    connect(m_spectrum, &sound::SpectrumView::frameReady, m_control->PaintBox1,
            &PaintBox::setFrame);
    connect(m_control->PaintBox1, &PaintBox::clicked, this, &TForm1::PaintBox1Click);
    m_control->PaintBox1->installEventFilter(this);
    connect(m_settings->sButton7, &QPushButton::clicked, this, &TForm1::sButton7Click);
    connect(m_settings->sButton8, &QPushButton::clicked, this, &TForm1::sButton8Click);
    // A cancelled QColorDialog returns an invalid colour, which reaches the view as no choice.
    m_spectrum->setColourDialog([this](const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, this);
        return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
    });

    // Both controllers' write failures share this blocking message box.
    const auto showFailure = [this](const QString& message) {
        QMessageBox::critical(this, captions::kProgramTitle, message);
    };
    connect(m_presets, &sound::Equalizer::writeFailed, this, showFailure);
    connect(m_spectrum, &sound::SpectrumView::writeFailed, this, showFailure);
}

void TForm1::updateSpectrumShown() {
    // A PaintBox1 on a page not shown and a minimized window both count as not shown.
    m_spectrum->setShown(m_control->PaintBox1->isVisible() && !isMinimized());
}

void TForm1::sComboBox5Change() {
    const playback::SoundSettings& sound = m_player->sound();
    // The player's current bands and balance go along so that the preset can move only the bands
    // that change.
    m_presets->LoadEqualizerPreset(m_equalizer->sComboBox5->currentIndex(), {sound.bands, sound.balance});
}

void TForm1::sButton5Click() {
    // The own preset is taken from the bands the player holds, not read back from the sliders.
    m_presets->sButton5Click(m_player->sound().bands);
}

void TForm1::PaintBox1Click() {
    m_spectrum->PaintBox1Click();
}

void TForm1::sButton7Click() {
    m_spectrum->sButton7Click();
}

void TForm1::sButton8Click() {
    m_spectrum->sButton8Click();
}
