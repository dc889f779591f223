#pragma once
// SIGTERM, SIGINT and SIGHUP end the player the way "Выход" does, so that a session logout
// or a kill still runs the destroy steps and keeps the settings. The signal handler only
// writes the signal number into a socket pair; a socket notifier on the GUI thread reads it
// and reports it, so all real work happens in the event loop.

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the socket pair or a handler could not be set up.
    bool isInstalled() const { return m_installed; }

signals:
    void received(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};
