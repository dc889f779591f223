// The names the recorder makes where the stream tests cannot easily reach: characters
// outside the Basic Multilingual Plane, a cut inside a character, and a file that is
// already there.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "recording/encodercommand.h"
#include "recording/files.h"
#include "recording/names.h"

// Qt Test runs each private slot as a test, and each slot ending in _data supplies the rows that
// its namesake reads with QFETCH.
class TestRecordingNames : public QObject {
    Q_OBJECT

private slots:
    void safeName_data();
    void safeName();
    void presets_data();
    void presets();
    void fileNeverOverwritten();
};

void TestRecordingNames::safeName_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    const QString untitled = QString::fromUtf8(recording::kUntitled);
    QTest::newRow("emoji kept") << QStringLiteral("Song \U0001F3B5")
                                << QStringLiteral("Song \U0001F3B5");
    // An unpaired high surrogate is dropped, while the characters on either side of it are kept.
    QTest::newRow("lone surrogate")
        << QStringLiteral("A") + QChar(0xD800) + u'B' << QStringLiteral("AB");
    // When every character is refused, safeName falls back to the kUntitled name.
    QTest::newRow("only refused characters") << QStringLiteral("*?|<>\"") << untitled;
    QTest::newRow("blanks and dots around")
        << QStringLiteral(" . Song . ") << QStringLiteral("Song");
    // 239 bytes, then a character of two that no longer fits.
    QTest::newRow("cut at a character")
        << QString(239, u'a') + QStringLiteral("Жb") << QString(239, u'a');
    // Here 238 bytes plus the blank make 239, and Ж would not fit, so the cut ends on the blank,
    // which is then trimmed like the blanks and dots around a name.
    QTest::newRow("cut leaves a blank")
        << QString(238, u'a') + QStringLiteral(" Жb") << QString(238, u'a');
    // 237 bytes plus the four-byte emoji do not fit, so the surrogate pair is dropped whole rather
    // than split.
    QTest::newRow("cut inside a pair")
        << QString(237, u'a') + QStringLiteral("\U0001F3B5") << QString(237, u'a');
}

void TestRecordingNames::safeName() {
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(recording::safeName(text), name);
}

void TestRecordingNames::presets_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("preset");
    QTest::newRow("120-180") << 0 << QStringLiteral("medium");
    QTest::newRow("160-210") << 1 << QStringLiteral("standard");
    QTest::newRow("190-240") << 2 << QStringLiteral("extreme");
    // Indexes outside 0 to 2, whether none chosen or stored out of range, fall back to medium.
    QTest::newRow("none chosen") << -1 << QStringLiteral("medium");
    QTest::newRow("stored out of range") << 3 << QStringLiteral("medium");
}

void TestRecordingNames::presets() {
    QFETCH(int, index);
    QFETCH(QString, preset);
    // Only the preset pair at argv[1] and argv[2] is checked, so the tags are left empty.
    const auto argv =
        recording::encoderCommand(QStringLiteral("/enc"), index, {}, QStringLiteral("/r/a.mp3"));
    QCOMPARE(argv.at(1), std::string("--alt-preset"));
    QCOMPARE(QString::fromStdString(argv.at(2)), preset);
}

void TestRecordingNames::fileNeverOverwritten() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile earlier(dir.filePath(QStringLiteral("Song.mp3")));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    // A link where the second name would go leads elsewhere: it is passed over, not followed.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")),
                        dir.filePath(QStringLiteral("Song (2).mp3"))));

    const recording::ClaimedFile claimed =
        recording::claimMp3File(dir.path(), QStringLiteral("Song"));
    // Song.mp3 is taken and Song (2).mp3 is a dangling link, so the first free name is Song
    // (3).mp3.
    QCOMPARE(claimed.path, dir.filePath(QStringLiteral("Song (3).mp3")));
    QVERIFY(QFile::exists(claimed.path));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    // The link's target still does not exist, so nothing was written through the link.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("elsewhere"))));

    const recording::ClaimedFile missing =
        recording::claimMp3File(dir.filePath(QStringLiteral("gone")), QStringLiteral("Song"));
    // A folder that does not exist is not created: the claim comes back with an empty path and
    // ENOENT.
    QVERIFY(missing.path.isEmpty());
    QCOMPARE(missing.error, ENOENT);
}

QTEST_GUILESS_MAIN(TestRecordingNames)
#include "tst_recordingnames.moc"
