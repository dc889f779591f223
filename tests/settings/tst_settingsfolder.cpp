/*
 * Tests for choosing the settings folder, for the folder override and file paths, and for locating
 * resource files. chooseFolder and resourcePath build a small tree under a fresh temporary root
 * and compare the returned paths against paths under that root. overrideAndFilePath checks that
 * overrideFolder redirects filePath and that an empty path brings back the default.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "settings/paths.h"
#include "settings/resources.h"

class TestSettingsFolder : public QObject {
    Q_OBJECT

private slots:
    void chooseFolder_data();
    void chooseFolder();
    void overrideAndFilePath();
    void resourcePath_data();
    void resourcePath();
};

void TestSettingsFolder::chooseFolder_data() {
    // Paths are relative to a temporary root; "file/exe" lies under a regular file, so nobody,
    // root included, can create anything there.
    QTest::addColumn<QString>("executableDir");
    QTest::addColumn<QString>("xdgConfigHome");  // "" unset, "rel/..." kept relative
    QTest::addColumn<QString>("expected");

    // A writable executable folder keeps the settings beside the executable.
    QTest::newRow("writable executable folder: portable") << "exe"
                                                          << "xdg"
                                                          << "exe";
    // mkpath cannot create a folder under a regular file, so this folder is unwritable and the
    // program's folder inside XDG_CONFIG_HOME is chosen.
    QTest::newRow("unwritable executable folder: XDG_CONFIG_HOME") << "file/exe"
                                                                   << "xdg"
                                                                   << "xdg/zarlo-radio";
    QTest::newRow("missing executable folder: XDG_CONFIG_HOME") << "absent"
                                                                << "xdg"
                                                                << "xdg/zarlo-radio";
    // An empty XDG value falls back to .config inside the home folder.
    QTest::newRow("XDG_CONFIG_HOME unset: ~/.config") << "file/exe"
                                                      << ""
                                                      << "home/.config/zarlo-radio";
    // Root can write an installed program's bin folder; the settings still go to XDG.
    QTest::newRow("installed tree's bin folder: XDG_CONFIG_HOME") << "usr/bin"
                                                                  << "xdg"
                                                                  << "xdg/zarlo-radio";
    // A relative XDG value is ignored, just as if it were unset.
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
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/bin")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/share/zarlo-radio")));
    QFile blocker(root.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Empty and "rel/" values pass through unchanged, so they stay unset and relative. Every other
    // value is made absolute under root.
    const QString xdg = xdgConfigHome.isEmpty() || xdgConfigHome.startsWith(u"rel/")
                            ? xdgConfigHome
                            : root.filePath(xdgConfigHome);
    const QString chosen = settings::chooseFolder(root.filePath(executableDir), xdg,
                                                  root.filePath(QStringLiteral("home")));
    QCOMPARE(chosen, root.filePath(expected));
    // Whatever folder is chosen must also pass the writability probe itself.
    QVERIFY(settings::isWritableFolder(chosen));
    // The write probe leaves nothing behind in a portable folder.
    QCOMPARE(QDir(root.filePath(QStringLiteral("exe")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// With no override, folder() is the test executable's own folder, because that folder is writable.
void TestSettingsFolder::overrideAndFilePath() {
    // The test's own folder is writable, so it is the portable settings folder.
    QCOMPARE(settings::folder(), QCoreApplication::applicationDirPath());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    settings::overrideFolder(dir.path());
    QCOMPARE(settings::filePath(QStringLiteral("Config.ini")),
             dir.filePath(QStringLiteral("Config.ini")));
    // An empty path clears the override, so filePath goes back to the executable's folder.
    settings::overrideFolder(QString());
    QCOMPARE(settings::filePath(QStringLiteral("favorites.ini")),
             QCoreApplication::applicationDirPath() + QStringLiteral("/favorites.ini"));
}

void TestSettingsFolder::resourcePath_data() {
    // Which copies of Sounds/1.wav exist: beside the executable, in the installed data folder.
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("portable or build tree") << true << false << "usr/bin/resources/Sounds/1.wav";
    QTest::newRow("installed") << false << true << "usr/share/zarlo-radio/Sounds/1.wav";
    QTest::newRow("both: beside first") << true << true << "usr/bin/resources/Sounds/1.wav";
    // When neither copy exists, the path beside the executable is returned.
    QTest::newRow("neither: where a portable folder has it") << false << false << "usr/bin/resources/Sounds/1.wav";
}

void TestSettingsFolder::resourcePath() {
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/bin")));
    // 1.wav is created only in the folders this row asks for.
    for (const auto& [wanted, folder] : {std::pair{beside, "usr/bin/resources/Sounds"},
                                         std::pair{installed, "usr/share/zarlo-radio/Sounds"}}) {
        if (!wanted)
            continue;
        QVERIFY(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
        // Opening for writing creates an empty file, and the QFile destructor closes it.
        QFile file(root.filePath(QString::fromLatin1(folder) + QStringLiteral("/1.wav")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The executable's folder as the program sees it, with a ".." left in: the result is clean.
    const QString exeDir = root.filePath(QStringLiteral("usr/share/../bin"));
    // "usr/share/../bin" resolves to usr/bin, so "beside" means usr/bin/resources, and the
    // expected path holds no "..".
    QCOMPARE(settings::resourcePathIn(exeDir, QStringLiteral("Sounds/1.wav")), root.filePath(expected));
}

QTEST_GUILESS_MAIN(TestSettingsFolder)
#include "tst_settingsfolder.moc"
