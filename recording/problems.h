#pragma once
// What can keep the recorder from recording, and the message the listener reads about it.

#include <QString>

namespace recording {

enum class Problem {
    NoFolder,          // the folder field is empty
    FolderUnwritable,  // the channel folder or the file cannot be made there
    NoEncoder,         // the encoder program does not start
    NoStream,          // nothing plays that could be recorded
    EncoderStopped,    // the encoder ended while recording: its file could not be written
};

// The message box text. `detail` is the folder, file or program the message is about;
// `error` the errno of the failure where there is one.
QString problemText(Problem problem, const QString& detail = QString(), int error = 0);

}  // namespace recording
