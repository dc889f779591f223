/*
 * Turns a Problem and its errno into the message box text the listener reads. reason() groups
 * errno values into short phrases, and problemText picks the message for the problem and fills in
 * the detail and that phrase.
 */
#include "recording/problems.h"

#include <cerrno>

namespace recording {
namespace {

// Why a file could not be written, in the listener's words.
QString reason(int error) {
    // Quota and full disk read alike, as do a missing path and a non-folder. Any other errno,
    // including 0 when writeFailure finds no cause, gets the general phrase.
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("на диске нет места");
        case EACCES:
        case EPERM:
            return QStringLiteral("нет прав на запись");
        case EROFS:
            return QStringLiteral("диск доступен только для чтения");
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("папка недоступна");
        case ENAMETOOLONG:
            return QStringLiteral("слишком длинный путь");
        default:
            return QStringLiteral("ошибка записи");
    }
}

}  // namespace

// NoFolder and NoStream use neither detail nor error, and NoEncoder uses only detail.
QString problemText(Problem problem, const QString& detail, int error) {
    switch (problem) {
        case Problem::NoFolder:
            return QStringLiteral("Выберите путь для сохранения файла!");
        case Problem::FolderUnwritable:
            // Both placeholders are filled in one pass, so a "%1" inside a folder name is not
            // replaced again.
            return QStringLiteral("Запись не идёт: в папку «%1» нельзя записать файл (%2).")
                .arg(detail, reason(error));
        case Problem::NoEncoder:
            return QStringLiteral("Запись не идёт: не удалось запустить кодировщик MP3 «%1».")
                .arg(detail);
        case Problem::NoStream:
            return QStringLiteral("Запись не идёт: сейчас нет потока для записи.");
        case Problem::EncoderStopped:
            return QStringLiteral(
                       "Запись остановлена: файл «%1» не удалось дописать (%2). "
                       "Воспроизведение продолжается.")
                .arg(detail, reason(error));
    }
    // Reached only for a value that none of the cases name; it gives an empty message.
    return QString();
}

}  // namespace recording
