#pragma once
// What the tests of the whole window against a loopback station share: a real Icecast server
// with a tone on one mount, driven from a thread of its own (it takes seconds to start and to
// stop, and the window's loop must run meanwhile), and the window's Config.ini that plays the
// catalog's first channel from it at start.

#include <QByteArray>
#include <QFile>
#include <QString>

#include "fixtures/icecastserver.h"
#include "fixtures/stations.h"
#include "tests/app/fixturethread.h"

namespace probes {

// Config.ini in `folder`: every stream host at 127.0.0.1:`port`, channel 0, autoplay on, and
// `more` lines.
inline bool writeStationConfig(const QString& folder, quint16 port, const QByteArray& more = {}) {
    QFile config(folder + QStringLiteral("/Config.ini"));
    return config.open(QIODevice::WriteOnly)
           && config.write(fixtures::hostsSection({port}) + "[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\n"
                           + more)
                  > 0;
}

class ThreadedIcecast {
public:
    ~ThreadedIcecast() {
        m_thread.call([this] { delete m_server; });
    }

    // Starts the server with a small burst (a new listener starts near the live edge) and a
    // tone source on `mount`; an error text, or empty.
    QString start(const QString& mount, double hz) {
        m_mount = mount;
        return m_thread.call([this, hz] {
            m_server = new fixtures::IcecastServer;
            m_server->setBurstSize(16384);
            return m_server->start() && m_server->addToneSource(m_mount, hz) ? QString() : m_server->lastError();
        });
    }
    void stop() {
        m_thread.call([this] { m_server->stop(); });
    }
    QString restart() {
        return m_thread.call([this] { return m_server->restart() ? QString() : m_server->lastError(); });
    }
    bool setTitle(const QString& title) {
        return m_thread.call([this, title] { return m_server->setTitle(m_mount, title); });
    }
    // The port stays the same across restarts.
    quint16 port() const { return m_server->port(); }

private:
    FixtureThread m_thread;
    QString m_mount;
    fixtures::IcecastServer* m_server = nullptr;  // made, used and destroyed on m_thread
};

}  // namespace probes
