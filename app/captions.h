#pragma once
// Texts that several files of the windows show. The play and record buttons' captions are
// also state that handlers read back, so each text lives in one place.

#include <QString>

namespace captions {

inline const QString kProgramTitle = QStringLiteral("Интернет радио Zarlo");
// The play button's caption: stopped, playing.
inline const QString kPlay = QStringLiteral("Воспроизвести");
inline const QString kStop = QStringLiteral("Остановить");
// The record button's caption while not recording.
inline const QString kRecord = QStringLiteral("Начать запись");

}  // namespace captions
