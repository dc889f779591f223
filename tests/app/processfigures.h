#pragma once
// What this process holds now, from /proc: its threads, open file descriptors and resident
// memory. Long runs compare them across cycles to find a leak.

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace probes {

struct ProcessFigures {
    int threads = 0;
    int fds = 0;
    qint64 rssKb = 0;
};

inline ProcessFigures processFigures() {
    ProcessFigures f;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(status.readAll());
        const auto field = [&text](const char* name) {
            const QRegularExpression line(QStringLiteral("^%1:\\s*(\\d+)").arg(QLatin1String(name)),
                                          QRegularExpression::MultilineOption);
            return line.match(text).captured(1).toLongLong();
        };
        f.threads = int(field("Threads"));
        f.rssKb = field("VmRSS");
    }
    f.fds = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
    return f;
}

}  // namespace probes
