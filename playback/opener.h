#pragma once
// Opens streams on worker threads, so that a server that is slow to answer (or never answers)
// never holds up the GUI thread. Each opening carries a ticket; the owner decides on the GUI
// thread whether the stream is still wanted.
//
// Threads: open() and everything the owner is told run on the owner's thread. Each opening
// runs on a thread of its own (the engine bounds an opening at about 5 s, and gives it up
// when it is released). m_mutex guards m_finished, m_workers and m_closing.

#include <QObject>

#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/engine.h"

namespace playback {

class Opener : public QObject {
    Q_OBJECT
public:
    using Open = std::function<audio::Handle()>;
    // Called on the owner's thread with the ticket open() returned and the new stream (0 when
    // it could not be opened). The callee owns the stream from then on.
    using Done = std::function<void(quint64 ticket, audio::Handle stream)>;

    explicit Opener(Done done, QObject* parent = nullptr);
    // Waits for openings still running and frees every stream nobody took.
    ~Opener() override;

    quint64 open(Open open);

private:
    void deliver();

    Done m_done;
    quint64 m_lastTicket = 0;

    struct Worker {
        std::thread thread;
        bool finished = false;
    };

    std::mutex m_mutex;
    std::vector<std::pair<quint64, audio::Handle>> m_finished;
    std::list<Worker> m_workers;  // a list: each worker's thread holds a pointer to its entry
    bool m_closing = false;
};

}  // namespace playback
