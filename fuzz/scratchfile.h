#pragma once
// The one file a target that reads through the file system writes its inputs to: on tmpfs
// when there is one, so that millions of runs cost no disk writes. Its folder goes at exit.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "fuzz/property.h"

namespace fuzz {

inline const QString& scratchFile() {
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/zarlo-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/zarlo-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("input"));
    require(dir.isValid(), "a temporary folder for the input file");
    return path;
}

inline void writeScratchFile(const QByteArray& bytes) {
    QFile file(scratchFile());
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            "the input file is written");
}

}  // namespace fuzz
