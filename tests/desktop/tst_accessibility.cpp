// The program as a screen reader sees it: the real program on an X server of the test's own
// (Xvfb), with the desktop's accessibility bus (at-spi2-core's bus launcher and registry on
// a private session bus), playing a loopback Icecast channel with a title. The test walks the
// tree that AT-SPI offers over D-Bus, as a reader does, and finds the playing title, the
// clock and the stream address by their text, each label with its role as description, and
// the main window as a frame.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "fixtures/dbusdaemon.h"
#include "fixtures/icecastserver.h"
#include "fixtures/processes.h"
#include "fixtures/pulseserver.h"
#include "fixtures/xserver.h"
#include "stations/catalog.h"

namespace {

constexpr int kChannel = 0;
constexpr int kWaitMs = 20000;
// The tree is read node by node; the combo boxes' 193 entries and the tables' cells are not
// what this test looks for, and a bound keeps a broken tree from running forever.
constexpr int kMaxNodes = 4000;

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

struct Node {
    QString service;
    QString path;
};

struct Seen {
    QString role;
    QString name;
    QString description;
    int depth = 0;
};

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readerFindsWhatTheLabelsShow();

private:
    QString property(const Node& node, const QString& name) const;
    QString roleName(const Node& node) const;
    QList<Node> children(const Node& node) const;
    // Every node of the program's application, depth first, with its role, name and
    // description.
    QList<Seen> walkProgram() const;

    QTemporaryDir m_dir;
    fixtures::XServer m_xserver;
    fixtures::DBusDaemon m_session;
    QProcess m_a11yLauncher;
    fixtures::PulseServer m_pulse;
    fixtures::IcecastServer m_icecast;
    QProcess m_radio;
    QDBusConnection m_a11y{QString()};
};

QString TestAccessibility::property(const Node& node, const QString& name) const {
    QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kAccessible << name;
    const QDBusMessage reply = m_a11y.call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

QString TestAccessibility::roleName(const Node& node) const {
    const QDBusReply<QString> reply = m_a11y.call(
        QDBusMessage::createMethodCall(node.service, node.path, kAccessible, QStringLiteral("GetRoleName")),
        QDBus::Block, 5000);
    return reply.isValid() ? reply.value() : QString();
}

QList<Node> TestAccessibility::children(const Node& node) const {
    const QDBusMessage reply = m_a11y.call(
        QDBusMessage::createMethodCall(node.service, node.path, kAccessible, QStringLiteral("GetChildren")),
        QDBus::Block, 5000);
    QList<Node> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        found.append({service, path.path()});
    }
    list.endArray();
    return found;
}

QList<Seen> TestAccessibility::walkProgram() const {
    QList<Seen> seen;
    const Node registry{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const Node& app : children(registry)) {
        if (property(app, QStringLiteral("Name")) != QLatin1String("zarlo-radio"))
            continue;
        QList<std::pair<Node, int>> pending;
        for (const Node& window : children(app))
            pending.append({window, 1});
        while (!pending.isEmpty() && seen.size() < kMaxNodes) {
            const auto [node, depth] = pending.takeFirst();
            const Seen item{roleName(node), property(node, QStringLiteral("Name")),
                            property(node, QStringLiteral("Description")), depth};
            seen.append(item);
            if (item.role == QLatin1String("combo box") || item.role == QLatin1String("list")
                || item.role == QLatin1String("table") || item.role.contains(QLatin1String("menu")))
                continue;
            const QList<Node> below = children(node);
            for (qsizetype i = below.size() - 1; i >= 0; --i)
                pending.prepend({below[i], depth + 1});
        }
    }
    return seen;
}

void TestAccessibility::initTestCase() {
    QVERIFY(m_dir.isValid());
    // An X server of the test's own, on a display number it chooses.
    QVERIFY2(m_xserver.start(24, kWaitMs), qPrintable(m_xserver.lastError()));

    QVERIFY2(m_session.start(), qPrintable(m_session.lastError()));
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_xserver.display());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session.address());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("xdg")));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));

    // The accessibility bus: its launcher offers org.a11y.Bus on the session bus and starts
    // the bus and its registry.
    fixtures::dieWithParent(m_a11yLauncher);
    m_a11yLauncher.setProcessEnvironment(env);
    m_a11yLauncher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_a11yLauncher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
    QVERIFY2(m_a11yLauncher.waitForStarted(10000), "at-spi-bus-launcher (package at-spi2-core) did not start");
    QDBusConnection session = QDBusConnection::connectToBus(m_session.address(), QStringLiteral("session"));
    QVERIFY(session.isConnected());
    QString address;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(address = QDBusReply<QString>(session.call(QDBusMessage::createMethodCall(
                                            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"))))
                        .value())
             .isEmpty(),
        kWaitMs);
    m_a11y = QDBusConnection::connectToBus(address, QStringLiteral("a11y"));
    QVERIFY2(m_a11y.isConnected(), qPrintable(m_a11y.lastError().message()));

    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    m_icecast.setBurstSize(16384);
    QVERIFY2(m_icecast.start(), qPrintable(m_icecast.lastError()));
    QVERIFY2(m_icecast.addToneSource(stations::mount(kChannel, stations::Quality::K128), 440.0),
             qPrintable(m_icecast.lastError()));

    // The stored channel plays at start, with the clock shown.
    const QByteArray host = "127.0.0.1:" + QByteArray::number(m_icecast.port());
    QFile config(m_dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Hosts]\nServer1=" + host + "\nServer2=" + host + "\nServer3=" + host
                 + "\n[sComboBox]\nsComboBox1ItemIndex=" + QByteArray::number(kChannel)
                 + "\n[Main]\nsCheckBox1Checked=1\nsCheckBox5Checked=1\n");
    config.close();
    const QString program = m_dir.filePath(QStringLiteral("radio"));
    QVERIFY(QFile::copy(QStringLiteral(RADIO_EXECUTABLE), program));
    // Qt offers the tree whether or not a reader has asked for it.
    QProcessEnvironment radioEnv = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        radioEnv.insert(key, env.value(key));
    radioEnv.remove(QStringLiteral("QT_QPA_PLATFORM"));
    radioEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    fixtures::dieWithParent(m_radio);
    m_radio.setProcessEnvironment(radioEnv);
    m_radio.setWorkingDirectory(m_dir.path());
    m_radio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_radio.start(program, {});
    QVERIFY2(m_radio.waitForStarted(5000), qPrintable(m_radio.errorString()));
}

void TestAccessibility::cleanupTestCase() {
    fixtures::endProcess(m_radio, SIGTERM, 10000);
    QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
    QDBusConnection::disconnectFromBus(QStringLiteral("session"));
    fixtures::endProcess(m_a11yLauncher, SIGTERM, 5000);
}

void TestAccessibility::readerFindsWhatTheLabelsShow() {
    const QString title = QStringLiteral("Кино - Группа крови");
    const QString mount = stations::mount(kChannel, stations::Quality::K128);
    const QString address = m_icecast.url(mount);
    const auto find = [](const QList<Seen>& tree, const auto& match) {
        for (const Seen& item : tree) {
            if (match(item))
                return item;
        }
        return Seen{};
    };
    const auto byName = [](const QString& name) { return [name](const Seen& item) { return item.name == name; }; };

    // Playing, then the title heard.
    QList<Seen> tree;
    QTRY_VERIFY_WITH_TIMEOUT(!find(tree = walkProgram(), byName(address)).role.isEmpty(), kWaitMs);
    QVERIFY(m_icecast.setTitle(mount, title));
    QTRY_VERIFY_WITH_TIMEOUT(!find(tree = walkProgram(), byName(title)).role.isEmpty(), kWaitMs);

    QStringList dump;
    for (const Seen& item : tree)
        dump << QStringLiteral("%1%2 '%3' (%4)").arg(QString(item.depth * 2, u' '), item.role, item.name, item.description);
    const QByteArray context = dump.join(u'\n').toUtf8();

    const Seen song = find(tree, byName(title));
    QCOMPARE(song.role, QStringLiteral("label"));
    QCOMPARE(song.description, QStringLiteral("Название песни"));
    const Seen stream = find(tree, byName(address));
    QCOMPARE(stream.role, QStringLiteral("label"));
    QCOMPARE(stream.description, QStringLiteral("Адрес потока"));
    const QRegularExpression time(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$"));
    const Seen clock = find(tree, [&time](const Seen& item) { return time.match(item.name).hasMatch(); });
    QVERIFY2(clock.role == QLatin1String("label"), context.constData());
    QCOMPARE(clock.description, QStringLiteral("Часы"));
    // The role words are never read in place of what the labels show (the check box "Часы"
    // is a control of that name).
    for (const char* role : {"Название песни", "Адрес потока", "Часы"}) {
        const QString word = QString::fromUtf8(role);
        QVERIFY2(find(tree, [&word](const Seen& item) { return item.role == QLatin1String("label") && item.name == word; })
                     .role.isEmpty(),
                 role);
    }

    // The windows present as frames and dialogs, none as a filler; the main window is a
    // frame with the program's caption.
    bool mainFrame = false;
    for (const Seen& item : tree) {
        if (item.depth != 1)
            continue;
        QVERIFY2(item.role != QLatin1String("filler"), qPrintable(item.name));
        mainFrame = mainFrame || (item.role == QLatin1String("frame") && item.name.contains(QStringLiteral("Интернет радио Zarlo")));
    }
    QVERIFY2(mainFrame, context.constData());
}

QTEST_GUILESS_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
