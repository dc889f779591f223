// The program's frame without the main window: ending in order, termination signals,
// autostart entry, the connection test's notion of an address, and the program's icon.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

#include "app/autostart.h"
#include "app/connectivity.h"
#include "app/programicon.h"
#include "settings/inifile.h"
#include "app/terminationsignals.h"
#include "app/windowset.h"

// Runs the frame's pieces without a main window; initTestCase must run first, as the autostart
// tests rely on the XDG_CONFIG_HOME it sets and the signal tests on the handler it installs.
class TestShell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void endRunsDestroyStepsNewestFirstOnce();
    void endBeforeTheLoopIsRemembered();
    void signalsReachTheLoop_data();
    void signalsReachTheLoop();

    void autostartEntryText_data();
    void autostartEntryText();
    void autostartApply();

    void routableAddresses_data();
    void routableAddresses();
    void indicatorCaption_data();
    void indicatorCaption();

    void programIconSizes_data();
    void programIconSizes();

private:
    // Holds the config folder for the whole run, so the autostart entry lands inside it; it is
    // removed when the test object goes.
    QTemporaryDir m_dir;
    // Made once and parented to the test object, so every row of signalsReachTheLoop spies on the
    // same handler.
    TerminationSignals* m_signals = nullptr;
};

void TestShell::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Set before anything asks for the autostart path, so the entry is written under this
    // temporary folder; autostartApply checks that it starts there.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("xdg"))));
    m_signals = new TerminationSignals(this);
    QVERIFY(m_signals->isInstalled());
}

// The steps must run newest first, third, second, main, and each only once, though endProgram is
// queued twice.
void TestShell::endRunsDestroyStepsNewestFirstOnce() {
    QStringList order;
    auto set = std::make_unique<WindowSet>();
    QPointer<QWidget> main = new QWidget;
    QPointer<QWidget> second = new QWidget;
    QPointer<QWidget> third = new QWidget;
    set->add(main, [&] { order << QStringLiteral("main"); });
    set->add(second, [&] { order << QStringLiteral("second"); });
    set->add(third, [&] { order << QStringLiteral("third"); });

    // The loop started here is the one the end leaves.
    QTimer::singleShot(0, set.get(), &WindowSet::endProgram);
    // A second end queued on the same turn of the loop: the order must still hold one entry per
    // window, so a repeated end adds no steps.
    QTimer::singleShot(0, set.get(), &WindowSet::endProgram);
    QTimer guard;  // ends a loop that the end failed to leave
    guard.setSingleShot(true);
    // Exit code 1 tells a stuck loop apart from the 0 the end gives, which the comparison on exec
    // checks.
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(order, QStringList({QStringLiteral("third"), QStringLiteral("second"), QStringLiteral("main")}));
    QVERIFY(set->isEnding());
    // The destroy steps ran but the widgets live on until deleteAll; a QPointer goes null only
    // once its widget is deleted.
    QVERIFY(main && second && third);  // deleted only once the loop has ended
    set->deleteAll();
    QVERIFY(!main && !second && !third);
}

void TestShell::endBeforeTheLoopIsRemembered() {
    // A window's creation may end the program before the loop runs (a failed audio start).
    WindowSet set;
    int destroyed = 0;
    // With no event loop running, endProgram runs the step at once, so destroyed is already 1
    // right after the call.
    set.add(new QWidget, [&] { ++destroyed; });
    set.endProgram();
    QVERIFY(set.isEnding());
    QCOMPARE(destroyed, 1);
}

void TestShell::signalsReachTheLoop_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestShell::signalsReachTheLoop() {
    QFETCH(int, number);
    QSignalSpy received(m_signals, &TerminationSignals::received);
    // ::raise runs the handler in this thread before it returns, so the count can be checked
    // straight after it.
    QCOMPARE(::raise(number), 0);
    // The handler only writes; the report comes from the event loop.
    QCOMPARE(received.size(), 0);
    // QTRY_COMPARE keeps the event loop turning until the queued report arrives, within its
    // default timeout.
    QTRY_COMPARE(received.size(), 1);
    // The signal carries the number that was raised, so each row's signal is told apart.
    QCOMPARE(received.first().first().toInt(), number);
}

void TestShell::autostartEntryText_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << QStringLiteral("/opt/zarlo/radio") << QStringLiteral("Exec=/opt/zarlo/radio");
    // A space needs quotes around the whole path; the Cyrillic letters pass through unchanged.
    QTest::newRow("blank") << QStringLiteral("/home/u/Моя музыка/radio")
                           << QStringLiteral("Exec=\"/home/u/Моя музыка/radio\"");
    // The literal reads Exec="/a \\$b\\"c/radio": quoted, with the dollar and the quote each
    // preceded by two backslashes.
    QTest::newRow("dollar and quote") << QStringLiteral("/a $b\"c/radio")
                                      << QStringLiteral("Exec=\"/a \\\\$b\\\\\"c/radio\"");
    // A percent is doubled, as desktop entries start field codes with %, and needs no quotes.
    QTest::newRow("percent") << QStringLiteral("/x%y/radio") << QStringLiteral("Exec=/x%%y/radio");
}

void TestShell::autostartEntryText() {
    QFETCH(QString, path);
    QFETCH(QString, exec);
    const QString text = autostart::entryText(path, QStringLiteral("/opt/zarlo/icons/zarlo-radio.svg"));
    const QStringList lines = text.split(u'\n');
    QVERIFY(lines.contains(QStringLiteral("Name=Интернет радио Zarlo")));
    QVERIFY(lines.contains(QStringLiteral("Icon=/opt/zarlo/icons/zarlo-radio.svg")));
    QVERIFY2(lines.contains(exec), qPrintable(text));
}

void TestShell::autostartApply() {
    const QString entry = autostart::entryPath();
    // The entry path follows XDG_CONFIG_HOME, set in initTestCase.
    QVERIFY(entry.startsWith(m_dir.path()));
    QVERIFY(autostart::apply(true, QStringLiteral("/opt/zarlo/radio")));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("\nExec=/opt/zarlo/radio\n"));
    // The same icon as the window and the tray: the one the program ships.
    QVERIFY(text.contains("\nIcon=" + QFile::encodeName(autostart::iconPath()) + "\n"));
    QVERIFY(autostart::iconPath().endsWith(QStringLiteral("/icons/zarlo-radio.svg")));
    file.close();
    // Turning autostart off needs no path; the entry file must be gone afterwards.
    QVERIFY(autostart::apply(false, QString()));
    QVERIFY(!QFile::exists(entry));
    // Removing an entry that is not there is no failure.
    QVERIFY(autostart::apply(false, QString()));
}

void TestShell::routableAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("routable");
    QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << false;
    QTest::newRow("link-local v4") << QStringLiteral("169.254.10.1") << false;
    QTest::newRow("link-local v6") << QStringLiteral("fe80::1") << false;
    QTest::newRow("loopback v6") << QStringLiteral("::1") << false;
    // A private LAN address counts as routable: only loopback and link-local addresses are left
    // out.
    QTest::newRow("private lan") << QStringLiteral("192.168.1.20") << true;
    QTest::newRow("public") << QStringLiteral("8.8.8.8") << true;
    QTest::newRow("global v6") << QStringLiteral("2001:db8::5") << true;
}

void TestShell::routableAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, routable);
    QCOMPARE(connectivity::isRoutable(QHostAddress(address)), routable);
}

void TestShell::indicatorCaption_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QString>("expected");
    const QString designed = QStringLiteral(" Интернет радио Zarlo       ");
    QTest::newRow("connected, playing") << true << true << QStringLiteral("Интернет радио Zarlo");
    QTest::newRow("connected, stopped") << true << false << QStringLiteral("Интернет радио Zarlo");
    QTest::newRow("lost while playing") << false << true << QStringLiteral("Нет соединения с интернет");
    // Neither connected nor playing, the caption passed in comes back as it is, padding spaces
    // included, while the other rows give the trimmed text or the lost-connection notice.
    QTest::newRow("lost while stopped keeps the caption") << false << false << designed;
}

void TestShell::indicatorCaption() {
    QFETCH(bool, connected);
    QFETCH(bool, playing);
    QFETCH(QString, expected);
    QCOMPARE(connectivity::indicatorCaption(connected, playing, QStringLiteral(" Интернет радио Zarlo       ")),
             expected);
}

// Each size is read when asked for: exactly the built-in picture, else the next larger one
// scaled down, and never a picture larger than asked.
void TestShell::programIconSizes_data() {
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("builtIn");  // the picture it must equal, 0 when scaled
    QTest::newRow("tray size") << 22 << 22 << 22;
    QTest::newRow("about box") << 64 << 64 << 64;
    // 40 has no built-in picture, so it is scaled down from a larger one and builtIn 0 skips the
    // pixel comparison.
    QTest::newRow("between sizes") << 40 << 40 << 0;
    // Asked for 300, the icon gives its largest picture, 256, without scaling it up.
    QTest::newRow("above the largest") << 300 << 256 << 256;
}

void TestShell::programIconSizes() {
    QFETCH(int, asked);
    QFETCH(int, side);
    QFETCH(int, builtIn);
    const QIcon icon = programIcon();
    // Eight built-in sizes are expected in the icon.
    QCOMPARE(icon.availableSizes().size(), 8);
    const QPixmap normal = icon.pixmap(asked, asked);
    QCOMPARE(normal.size(), QSize(side, side));
    // Both sides are converted to one format, so the comparison is by pixels and not by how the
    // image is stored.
    const auto argb = [](const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    if (builtIn != 0) {
        const QImage expected(QStringLiteral(":/icons/%1.png").arg(builtIn));
        QVERIFY(!expected.isNull());
        QCOMPARE(argb(normal.toImage()), argb(expected));
    }
    const QPixmap disabled = icon.pixmap(QSize(asked, asked), QIcon::Disabled);
    QCOMPARE(disabled.size(), normal.size());
    // The disabled picture has the normal one's size but must be drawn differently.
    QVERIFY(argb(disabled.toImage()) != argb(normal.toImage()));
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
