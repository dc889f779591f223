#pragma once
// What this process holds now, from /proc: its threads, open file descriptors and resident
// memory, and its encoder children (the recorder's "recording", a link to lame) and children
// ended but not waited for. Long runs compare them across cycles to find a leak.

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <malloc.h>
#include <unistd.h>

namespace probes {

// AddressSanitizer holds freed memory in its quarantine (up to 256 MB) before reusing it, so
// under it resident memory grows with every allocation and says nothing of a leak;
// LeakSanitizer judges leaks there instead.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryIsJudged = false;
#else
inline constexpr bool kResidentMemoryIsJudged = true;
#endif

struct ProcessFigures {
    int threads = 0;
    int fds = 0;
    qint64 rssKb = 0;
    // What the program holds allocated: resident memory that grows while this stays is the
    // allocator's, not a leak.
    qint64 heapKb = 0;
    int encoders = 0;
    int zombies = 0;
};

// Children of this process, from each process's stat line: "pid (comm) state ppid ...".
inline void countChildren(ProcessFigures& f) {
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromUtf8(stat.readAll());
        const qsizetype open = line.indexOf(u'(');
        const qsizetype close = line.lastIndexOf(u')');
        if (open < 0 || close < open)
            continue;
        const QStringList rest = line.mid(close + 2).split(u' ');
        if (rest.size() < 2 || rest.at(1) != self)
            continue;
        const QString comm = line.mid(open + 1, close - open - 1);
        f.zombies += rest.at(0) == QLatin1String("Z") ? 1 : 0;
        f.encoders += comm == QLatin1String("recording") || comm == QLatin1String("lame") ? 1 : 0;
    }
}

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
    countChildren(f);
    const struct mallinfo2 heap = mallinfo2();
    f.heapKb = qint64((heap.uordblks + heap.hblkhd) / 1024);
    return f;
}

}  // namespace probes
