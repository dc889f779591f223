#pragma once
// The recorder's folders and files. The MP3 file is claimed before the encoder starts: a
// new, empty file in the channel folder that nothing else writes, so a recording never
// overwrites an earlier one (the same title recorded twice in a run, or in an earlier run)
// and two encoders never write one file.

#include <QString>

namespace recording {

// Makes `path` and every missing folder above it. 0, or the errno of the step that failed.
int makeFolders(const QString& path);

struct ClaimedFile {
    QString path;   // empty when no file could be made
    int error = 0;  // errno of the failure
};

// Makes `folder`/`name`.mp3, or `name` (2).mp3, (3) … when that exists. The name must be a
// safeName(). Never follows a link at the chosen path.
ClaimedFile claimMp3File(const QString& folder, const QString& name);

}  // namespace recording
