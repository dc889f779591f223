#include "playback/opener.h"

#include <QMetaObject>

namespace playback {

Opener::Opener(Done done, QObject* parent) : QObject(parent), m_done(std::move(done)) {}

Opener::~Opener() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        workers.swap(m_workers);
    }
    for (Worker& worker : workers)
        worker.thread.join();
    // Streams that finished opening after their owner stopped listening belong to nobody.
    for (const auto& [ticket, stream] : m_finished)
        audio::streamFree(stream);
}

quint64 Opener::open(Open open) {
    const quint64 ticket = ++m_lastTicket;
    std::lock_guard lock(m_mutex);
    // A finished worker set its flag as the last thing under the lock: joining it here only
    // waits for its return. This keeps the list short over a long run.
    std::erase_if(m_workers, [](Worker& worker) {
        if (worker.finished)
            worker.thread.join();
        return worker.finished;
    });
    Worker& worker = m_workers.emplace_back();
    worker.thread = std::thread([this, &worker, ticket, open = std::move(open)] {
        const audio::Handle stream = open();
        std::lock_guard threadLock(m_mutex);
        m_finished.emplace_back(ticket, stream);
        worker.finished = true;
        if (!m_closing)
            QMetaObject::invokeMethod(this, &Opener::deliver, Qt::QueuedConnection);
    });
    return ticket;
}

void Opener::deliver() {
    std::vector<std::pair<quint64, audio::Handle>> finished;
    {
        std::lock_guard lock(m_mutex);
        finished.swap(m_finished);
    }
    for (const auto& [ticket, stream] : finished)
        m_done(ticket, stream);
}

}  // namespace playback
