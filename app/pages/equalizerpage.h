#pragma once
// Page "Эквалайзер": ten band sliders, the balance slider, the preset list and the button
// that keeps the bands as the listener's own preset.

#include <QWidget>

#include <array>

class QComboBox;
class QPushButton;
class QSlider;

class EqualizerPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBandCount = 10;

    explicit EqualizerPage(QWidget* parent = nullptr);

    // sTrackBar3 … sTrackBar12, band 1 (80 Hz) first.
    std::array<QSlider*, kBandCount> bands;
    QSlider* sTrackBar13;   // balance
    QComboBox* sComboBox5;  // presets
    QPushButton* sButton5;  // save as own preset
};
