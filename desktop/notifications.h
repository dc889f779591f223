#pragma once
// The now-playing balloon through the desktop's notification service
// (org.freedesktop.Notifications on the session bus), for a tray host that shows no
// balloons of its own. Each notice replaces the previous one of the program, so a night of
// song changes leaves one notice, not a pile.
//
// Calls are asynchronous (a slow or missing server never holds the window up). A notice
// asked for while the previous one's id is still on its way waits for it, and only the
// newest text waiting is sent.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

namespace desktop {

class Notifications : public QObject {
    Q_OBJECT
public:
    explicit Notifications(QObject* parent = nullptr);

    // `text` as the notice's summary (plain text: titles come from the stream), no body.
    void show(const QString& text);

private:
    void send(const QString& text);

    QDBusConnection m_bus;
    // The server's id of the notice shown last; 0 before the first.
    uint m_id = 0;
    bool m_waiting = false;
    std::optional<QString> m_next;
};

}  // namespace desktop
