/*
 * Builds the equalizer page: ten vertical band sliders in a row with their frequency captions
 * under them, then the balance slider on the left half and the preset list and save button on the
 * right half. The constructor only creates and places these controls. They are public fields, so
 * whatever reads or drives the bands, balance and presets does so through those pointers.
 */
#include "app/pages/equalizerpage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "app/controls.h"

using controls::named;

namespace {

constexpr std::array<const char*, EqualizerPage::kBandCount> kBandCaptions{
    "80 Гц", "170 Гц", "310 Гц", "600 Гц", "1 кГц", "3 кГц", "6 кГц", "12 кГц", "14 кГц", "16 кГц"};

// Band positions: 0 is +15 dB at the top, 15 flat, 30 is -15 dB at the bottom.
constexpr int kBandMax = 30;
constexpr int kBandFlat = 15;
// Balance runs from -50 at the Л end to +50 at the П end, with 0 in the centre.
constexpr int kBalanceLimit = 50;

}  // namespace

EqualizerPage::EqualizerPage(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    for (int b = 0; b < kBandCount; ++b) {
        const QString caption = QString::fromUtf8(kBandCaptions[std::size_t(b)]);
        // Object names carry on the sTrackBar numbering from 3, so band 0 becomes sTrackBar3 and
        // band 9 becomes sTrackBar12.
        auto* slider = named(new QSlider(Qt::Vertical, this), QStringLiteral("sTrackBar%1").arg(b + 3), caption);
        slider->setRange(0, kBandMax);
        slider->setValue(kBandFlat);
        // A vertical slider grows upwards; position 0 (the greatest gain) belongs at the top.
        slider->setInvertedAppearance(true);
        // Keys and the wheel are inverted as well. Up then lowers the value, which moves the
        // handle toward the top (position 0, more gain) and matches the inverted appearance.
        slider->setInvertedControls(true);
        slider->setTickPosition(QSlider::TicksRight);
        // With one tick every 15 steps over 0–30, the three ticks mark +15 dB at the top, flat in
        // the middle and -15 dB at the bottom.
        slider->setTickInterval(kBandFlat);
        bands[std::size_t(b)] = slider;
        grid->addWidget(slider, 0, b, Qt::AlignHCenter);
        auto* label = new QLabel(caption, this);
        label->setBuddy(slider);
        grid->addWidget(label, 1, b, Qt::AlignHCenter);
    }

    const QString balanceCaption = QStringLiteral("БАЛАНС");
    sTrackBar13 = named(new QSlider(Qt::Horizontal, this), QStringLiteral("sTrackBar13"), balanceCaption);
    sTrackBar13->setRange(-kBalanceLimit, kBalanceLimit);
    sTrackBar13->setValue(0);
    auto* balanceLabel = new QLabel(balanceCaption, this);
    balanceLabel->setBuddy(sTrackBar13);
    auto* balance = new QHBoxLayout;
    balance->addWidget(new QLabel(QStringLiteral("Л"), this));
    balance->addWidget(sTrackBar13, 1);
    balance->addWidget(new QLabel(QStringLiteral("П"), this));
    // Columns 0–4 put the balance caption and slider under the first five bands, and the presets
    // and save button take columns 5–9 under the rest.
    grid->addWidget(balanceLabel, 2, 0, 1, 5, Qt::AlignHCenter);
    grid->addLayout(balance, 3, 0, 1, 5);

    const QString presetsCaption = QStringLiteral("Установки");
    sComboBox5 = named(new QComboBox(this), QStringLiteral("sComboBox5"), presetsCaption);
    sComboBox5->addItems({QStringLiteral("Мои настройки"), QStringLiteral("default"), QStringLiteral("classical"),
                          QStringLiteral("club"), QStringLiteral("dance"), QStringLiteral("fullbass"),
                          QStringLiteral("fullbasstremble"), QStringLiteral("largehall"), QStringLiteral("live"),
                          QStringLiteral("party"), QStringLiteral("pop"), QStringLiteral("reggae"),
                          QStringLiteral("softrock"), QStringLiteral("ska")});
    sComboBox5->setPlaceholderText(presetsCaption);
    // No preset is chosen at the start, so the box shows its placeholder caption instead of "Мои
    // настройки".
    sComboBox5->setCurrentIndex(-1);
    grid->addWidget(sComboBox5, 2, 5, 1, 5);

    const QString saveCaption = QStringLiteral("Сохранить изменения в мои настройки");
    sButton5 = named(new QPushButton(saveCaption, this), QStringLiteral("sButton5"), saveCaption);
    grid->addWidget(sButton5, 3, 5, 1, 5);
}
