#pragma once
// How long the GUI thread keeps its event loop waiting, seen from the loop itself: a precise
// timer fires every few milliseconds, and every stretch between two firings beyond that
// interval is time the thread spent on something else (a handler, a blocking call, or the
// thread not being scheduled on a busy machine). Tests wait with runUntil(), a real event
// loop that sleeps until the next event, so that the probe sees only what the program holds
// the thread for (QTest::qWait sleeps in slices of its own between its polls).
//
// TimedApplication tells the two apart: it times every event it delivers, so the longest
// handler and its receiver are known.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace probes {

class LoopProbe : public QObject {
public:
    explicit LoopProbe(int intervalMs = 5) : m_intervalMs(intervalMs) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 blockedNs = now - m_lastNs - qint64(m_intervalMs) * 1000000;
            if (blockedNs > m_longestNs) {
                m_longestNs = blockedNs;
                m_longestEndMs = now / 1000000;
            }
            m_lastNs = now;
        });
    }

    void start() {
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }

    // The longest stretch the loop did not serve the timer, in ms, and when it ended (ms
    // since start()).
    double longestMs() const { return double(m_longestNs) / 1e6; }
    qint64 longestEndedAtMs() const { return m_longestEndMs; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    const int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_longestEndMs = 0;
};

// The application of a test that wants to know its longest event handler.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        QElapsedTimer timer;
        timer.start();
        const int type = event->type();
        const bool result = QApplication::notify(receiver, event);
        const qint64 ns = timer.nsecsElapsed();
        if (ns > m_longestNs) {
            m_longestNs = ns;
            // The receiver may be gone after its event (a deferred delete).
            m_longestWhat = QStringLiteral("event %1").arg(type);
            if (type != QEvent::DeferredDelete)
                m_longestWhat += QStringLiteral(" to %1 \"%2\"")
                                     .arg(QString::fromLatin1(receiver->metaObject()->className()), receiver->objectName());
        }
        return result;
    }

    void resetLongest() {
        m_longestNs = 0;
        m_longestWhat.clear();
    }
    double longestMs() const { return double(m_longestNs) / 1e6; }
    QString longestWhat() const { return m_longestWhat; }

    static TimedApplication* instance() { return static_cast<TimedApplication*>(QCoreApplication::instance()); }

private:
    qint64 m_longestNs = 0;
    QString m_longestWhat;
};

// Runs the event loop until `done()` holds (looked at every 50 ms) or `timeoutMs` passed;
// returns done().
inline bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start(50);
    loop.exec();
    return done();
}

inline void runFor(int ms) {
    runUntil([] { return false; }, ms);
}

}  // namespace probes
