#include "sound/equalizer.h"

#include "settings/configkeys.h"
#include "settings/inifile.h"
#include "sound/writefailure.h"

namespace sound {

namespace {

// Equalizer.ini uses the section and keys that Config.ini keeps the bands under.
const auto& kBandKeys = settings::config::kEqualizerBands;

}  // namespace

Equalizer::Equalizer(QString equalizerIni, QObject* parent)
    : QObject(parent), m_path(std::move(equalizerIni)) {}

EqualizerPositions Equalizer::LoadEqualizerPreset(int entry, const EqualizerPositions& present) {
    EqualizerPositions chosen = present;
    if (entry == kOwnPresetEntry) {
        const settings::IniFile ini(m_path);
        for (std::size_t b = 0; b < chosen.bands.size(); ++b) {
            const auto& k = kBandKeys[b];
            chosen.bands[b] = settings::readClamped(ini, k.section.toString(), k.key.toString(),
                                                    present.bands[b], k.min, k.max);
        }
    } else if (const auto positions = presetPositions(entry)) {
        chosen.bands = *positions;
        if (entry == kDefaultPresetEntry) chosen.balance = 0;
    }

    for (std::size_t b = 0; b < chosen.bands.size(); ++b) {
        if (chosen.bands[b] != present.bands[b]) emit bandChanged(int(b), chosen.bands[b]);
    }
    if (chosen.balance != present.balance) emit balanceChanged(chosen.balance);
    return chosen;
}

bool Equalizer::sButton5Click(const BandPositions& bands) {
    // All ten bands in one replacement of the file: a kill while saving leaves the old
    // preset or the new one, never a mix.
    settings::IniFile ini(m_path);
    ini.beginBatch();
    bool written = true;
    for (std::size_t b = 0; b < bands.size() && written; ++b)
        written = settings::config::write(ini, kBandKeys[b], bands[b]);
    if (!written || !ini.commitBatch()) {
        emit writeFailed(writeFailureMessage(m_path));
        return false;
    }
    return true;
}

}  // namespace sound
