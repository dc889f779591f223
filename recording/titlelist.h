#pragma once
// The titles written to the channels' title lists during this run, and the writing of one
// list file: plain UTF-8 text, one title a line, each line ended by CR LF, appended to across
// runs and never read by the program. The run's list starts empty, is shared by every
// channel and is never saved, so a title is listed once per run, in the list of the first
// channel it was recorded on.

#include <QString>
#include <QStringList>

namespace recording {

class TitleList {
public:
    enum class Result {
        Added,          // written to the file and to the run's list
        AlreadyListed,  // written this run already, or empty: the file is left as it was
        Failed,         // the file could not be opened or written
    };

    // Opens `listPath` for appending (creating it when missing) and adds `title` unless this
    // run listed it already. A title is one line: control characters are left out.
    Result add(const QString& listPath, const QString& title);

    const QStringList& titles() const { return m_titles; }

private:
    QStringList m_titles;
};

}  // namespace recording
