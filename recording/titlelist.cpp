/*
 * Appends one cleaned title line to a list file and remembers the title for the run.
 */
#include "recording/titlelist.h"

#include <QFile>

#include "recording/names.h"

namespace recording {

TitleList::Result TitleList::add(const QString& listPath, const QString& title) {
    QFile file(listPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return Result::Failed;
    const QString line = plainText(title);
    // The run's list is checked against the raw title, after the file is opened, so even a
    // repeated title creates a missing file.
    if (line.trimmed().isEmpty() || m_titles.contains(title)) return Result::AlreadyListed;
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size() || !file.flush()) return Result::Failed;
    m_titles.append(title);
    return Result::Added;
}

}  // namespace recording
