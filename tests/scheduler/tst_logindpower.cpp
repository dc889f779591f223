// The logind power-off request against a stand-in logind on a private system bus that this
// test starts; the real system bus is never touched. The stand-in records each PowerOff call
// and accepts or refuses it.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QTest>

#include "fixtures/dbusdaemon.h"
#include "scheduler/powercontrol.h"

namespace {

QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

void keepLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    g_log.append(QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") + message);
    g_previousHandler(type, context, message);
}

}  // namespace

class Login1StandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QList<bool> calls;  // the "interactive" argument of each PowerOff
    bool refuse = false;

public slots:
    void PowerOff(bool interactive) {
        calls.append(interactive);
        if (refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Access denied"));
    }
};

class TestLogindPower : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void powerOff_data();
    void powerOff();

private:
    fixtures::DBusDaemon m_bus{fixtures::DBusDaemon::Kind::System};
    Login1StandIn m_login1;
};

void TestLogindPower::initTestCase() {
    QVERIFY2(m_bus.start(), qPrintable(m_bus.lastError()));
    const QByteArray address = m_bus.address().toUtf8();

    // The program's system bus is this one: Qt reads the variable when it first connects.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    QDBusConnection standIn = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("login1"));
    QVERIFY2(standIn.isConnected(), qPrintable(standIn.lastError().message()));
    QVERIFY(standIn.registerService(QStringLiteral("org.freedesktop.login1")));
    QVERIFY(standIn.registerObject(QStringLiteral("/org/freedesktop/login1"), &m_login1,
                                   QDBusConnection::ExportAllSlots));
    g_previousHandler = qInstallMessageHandler(keepLog);
}

void TestLogindPower::cleanupTestCase() {
    qInstallMessageHandler(g_previousHandler);
    QDBusConnection::disconnectFromBus(QStringLiteral("login1"));
    m_bus.stop();
}

void TestLogindPower::powerOff_data() {
    QTest::addColumn<bool>("refuse");
    QTest::newRow("accepted") << false;
    QTest::newRow("refused") << true;
}

void TestLogindPower::powerOff() {
    QFETCH(bool, refuse);
    m_login1.calls.clear();
    m_login1.refuse = refuse;
    g_log.clear();

    scheduler::LogindPowerControl power;
    power.powerOff();
    // Asked once, not interactively, without waiting for the answer.
    QVERIFY(m_login1.calls.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_login1.calls, QList<bool>{false}, 10000);
    if (refuse) {
        // Nothing is shown to the listener; the refusal goes to the log.
        QTRY_VERIFY_WITH_TIMEOUT(
            g_log.filter(QStringLiteral("radio.scheduler: power-off refused")).size() == 1, 10000);
        QVERIFY(g_log.last().contains(QStringLiteral("AccessDenied")));
    }
}

QTEST_MAIN(TestLogindPower)
#include "tst_logindpower.moc"
