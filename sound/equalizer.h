#pragma once
// The equalizer page's choices: a preset from the list and the save of the bands as the
// listener's own preset in Equalizer.ini. It works on the positions it is given (the player
// owns them) and announces each band or balance position that changes, so that whoever
// holds the playing stream applies it at once; a position that stays the same raises
// nothing.
//
// Runs on the GUI thread. Equalizer.ini is opened by name at every use.

#include <QObject>
#include <QString>

#include "sound/equalizerpresets.h"

namespace sound {

struct EqualizerPositions {
    BandPositions bands;
    int balance = 0;  // -50 (left) .. 50 (right)
};

class Equalizer : public QObject {
    Q_OBJECT

public:
    // `equalizerIni` is the path of Equalizer.ini.
    explicit Equalizer(QString equalizerIni, QObject* parent = nullptr);

    // The preset list's selection changed to `entry`, with `present` the positions now.
    // Entry 0 reads the ten bands from Equalizer.ini, each with its present position as the
    // default (no file, no key, or no number: that band stays) and held to 0 .. 30; entries
    // 1 to 13 take their table's positions, and "default" also centres the balance.
    // bandChanged is emitted band 1 first, then balanceChanged. Returns the new positions.
    EqualizerPositions LoadEqualizerPreset(int entry, const EqualizerPositions& present);

    // The save button: the ten band positions to Equalizer.ini, section "Equalizer", keys
    // "strackbar3" … "strackbar12", and nothing else. False (and writeFailed) when the
    // file could not be written.
    bool sButton5Click(const BandPositions& bands);

signals:
    // `band` 0 is band 1 (80 Hz).
    void bandChanged(int band, int position);
    void balanceChanged(int position);
    // The text the listener is shown when Equalizer.ini cannot be written.
    void writeFailed(const QString& message);

private:
    QString m_path;
};

}  // namespace sound
