#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "settings/paths.h"

class TestSettingsFolder : public QObject {
    Q_OBJECT

private slots:
    void chooseFolder_data();
    void chooseFolder();
    void overrideAndFilePath();
};

void TestSettingsFolder::chooseFolder_data() {
    // Paths are relative to a temporary root; "file/exe" lies under a regular file, so nobody,
    // root included, can create anything there.
    QTest::addColumn<QString>("executableDir");
    QTest::addColumn<QString>("xdgConfigHome");  // "" unset, "rel/..." kept relative
    QTest::addColumn<QString>("expected");

    QTest::newRow("writable executable folder: portable") << "exe"
                                                          << "xdg"
                                                          << "exe";
    QTest::newRow("unwritable executable folder: XDG_CONFIG_HOME") << "file/exe"
                                                                   << "xdg"
                                                                   << "xdg/zarlo-radio";
    QTest::newRow("missing executable folder: XDG_CONFIG_HOME") << "absent"
                                                                << "xdg"
                                                                << "xdg/zarlo-radio";
    QTest::newRow("XDG_CONFIG_HOME unset: ~/.config") << "file/exe"
                                                      << ""
                                                      << "home/.config/zarlo-radio";
    QTest::newRow("relative XDG_CONFIG_HOME is ignored") << "file/exe"
                                                         << "rel/xdg"
                                                         << "home/.config/zarlo-radio";
}

void TestSettingsFolder::chooseFolder() {
    QFETCH(QString, executableDir);
    QFETCH(QString, xdgConfigHome);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("exe")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("home")));
    QFile blocker(root.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString xdg = xdgConfigHome.isEmpty() || xdgConfigHome.startsWith(u"rel/")
                            ? xdgConfigHome
                            : root.filePath(xdgConfigHome);
    const QString chosen = settings::chooseFolder(root.filePath(executableDir), xdg,
                                                  root.filePath(QStringLiteral("home")));
    QCOMPARE(chosen, root.filePath(expected));
    QVERIFY(settings::isWritableFolder(chosen));
    // The write probe leaves nothing behind in a portable folder.
    QCOMPARE(QDir(root.filePath(QStringLiteral("exe")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestSettingsFolder::overrideAndFilePath() {
    // The test's own folder is writable, so it is the portable settings folder.
    QCOMPARE(settings::folder(), QCoreApplication::applicationDirPath());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    settings::overrideFolder(dir.path());
    QCOMPARE(settings::filePath(QStringLiteral("Config.ini")),
             dir.filePath(QStringLiteral("Config.ini")));
    settings::overrideFolder(QString());
    QCOMPARE(settings::filePath(QStringLiteral("favorites.ini")),
             QCoreApplication::applicationDirPath() + QStringLiteral("/favorites.ini"));
}

QTEST_GUILESS_MAIN(TestSettingsFolder)
#include "tst_settingsfolder.moc"
