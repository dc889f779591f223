#pragma once
// Texts that several files of the windows show, each in one place.

#include <QString>

namespace captions {

inline const QString kProgramTitle = QStringLiteral("Интернет радио Zarlo");
// The play button's caption: stopped, playing.
inline const QString kPlay = QStringLiteral("Воспроизвести");
inline const QString kStop = QStringLiteral("Остановить");
// The record button's caption: not recording, recording.
inline const QString kRecord = QStringLiteral("Начать запись");
inline const QString kStopRecording = QStringLiteral("Стоп запись");

}  // namespace captions
