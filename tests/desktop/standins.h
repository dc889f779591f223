#pragma once
// Stand-ins for the desktop's services on the private buses a test starts: a notification
// server and logind's inhibitor locks. Each records what it was asked.

#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace standins {

// org.freedesktop.Notifications: every Notify, answered with the replaced id or a new one.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QVariantMap hints;
        uint id = 0;  // the id answered
    };
    QList<Notice> notices;

    // Registers the service and object on the bus at `address`, under `connectionName`.
    bool serve(const QString& address, const QString& connectionName);

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);

private:
    uint m_lastId = 0;
};

// org.freedesktop.login1.Manager's Inhibit: each lock is a pipe whose write end goes to the
// caller; the lock is held while any copy of that end is open.
class Login1 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~Login1() override;
    struct Lock {
        QString what;
        QString who;
        QString why;
        QString mode;
        int readEnd = -1;
    };
    QList<Lock> locks;

    bool serve(const QString& address, const QString& connectionName);
    // True while the caller still holds lock `index`.
    bool isHeld(int index) const;
    // Locks that are held now.
    int heldCount() const;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode);
};

}  // namespace standins
