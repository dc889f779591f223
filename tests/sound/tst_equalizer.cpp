// The equalizer's preset choice and its own preset in Equalizer.ini: the positions each
// entry gives, which changes it announces (only positions that move), the balance that only
// "default" touches, and the file's reading and writing.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "settings/inifile.h"
#include "sound/equalizer.h"

using namespace sound;

namespace {

// Off centre on purpose, so a preset that keeps the balance can be told apart from "default",
// which sets it to 0.
constexpr int kPresentBalance = 20;

// The present positions handed to LoadEqualizerPreset: every band at 15, which is 0 dB by the
// presets column's rule.
EqualizerPositions flat() {
    EqualizerPositions p;
    p.bands.fill(15);
    p.balance = kPresentBalance;
    return p;
}

// A short list leaves the remaining bands at -1 through QList::value's default, so a missing value
// shows up as an impossible position instead of a read past the end.
BandPositions bandsOf(const QList<int>& list) {
    BandPositions bands{};
    for (std::size_t b = 0; b < bands.size(); ++b) bands[b] = list.value(qsizetype(b), -1);
    return bands;
}

QList<int> listOf(const BandPositions& bands) {
    return QList<int>(bands.begin(), bands.end());
}

// Every bandChanged as (band, position) pairs and every balanceChanged position.
struct Changes {
    // The spies connect here, so only signals raised after construction are counted; build a
    // Changes just before the call under test, as the second one in presets does.
    explicit Changes(Equalizer& eq)
        : bands(&eq, &Equalizer::bandChanged), balance(&eq, &Equalizer::balanceChanged) {}
    // Each bandChanged carries the band index first and the position second, and they are kept in
    // the order they were emitted.
    QList<QPair<int, int>> bandList() const {
        QList<QPair<int, int>> list;
        for (const QList<QVariant>& args : bands)
            list << qMakePair(args.at(0).toInt(), args.at(1).toInt());
        return list;
    }
    QSignalSpy bands;
    QSignalSpy balance;
};

// A failed QVERIFY returns only from this helper, so the calling test goes on and fails on its own
// checks.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

}  // namespace

class TestEqualizer : public QObject {
    Q_OBJECT

private slots:
    void init();

    void presets_data();
    void presets();
    void entriesOutsideTheListChangeNothing();
    void ownPresetFromFile_data();
    void ownPresetFromFile();
    void saveWritesExactlyTheTenBands();
    void saveFailureIsReported();

private:
    // The file lives in the directory that init makes fresh for each test, so it exists only when
    // a test writes it.
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Equalizer.ini")); }

    // Held by pointer so that init can replace it; the old directory is removed with its files
    // when the QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestEqualizer::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Entries 1 to 13 are the listed presets; entry 0 is the listener's own preset, which is tested
// from the file.
void TestEqualizer::presets_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QList<int>>("positions");  // 80 Hz first; gain in dB is 15 - position

    QTest::newRow("default") << 1 << QList<int>{15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
    // Worked gain: classical's last band at position 23 is 15 - 23 = -8 dB, and positions 21 give
    // -6 dB.
    QTest::newRow("classical") << 2 << QList<int>{15, 15, 15, 15, 15, 15, 21, 21, 21, 23};
    QTest::newRow("club") << 3 << QList<int>{15, 15, 15, 7, 10, 10, 10, 12, 15, 15};
    QTest::newRow("dance") << 4 << QList<int>{15, 6, 8, 13, 15, 15, 20, 22, 22, 15};
    QTest::newRow("fullbass") << 5 << QList<int>{10, 10, 10, 11, 12, 15, 17, 18, 21, 23};
    QTest::newRow("fullbasstremble") << 6 << QList<int>{10, 12, 15, 22, 19, 15, 12, 10, 9, 9};
    QTest::newRow("largehall") << 7 << QList<int>{5, 5, 10, 10, 15, 20, 20, 19, 15, 15};
    QTest::newRow("live") << 8 << QList<int>{19, 15, 11, 10, 10, 10, 11, 13, 13, 13};
    QTest::newRow("party") << 9 << QList<int>{8, 8, 15, 15, 15, 15, 15, 15, 8, 8};
    QTest::newRow("pop") << 10 << QList<int>{15, 11, 8, 7, 10, 15, 16, 16, 15, 15};
    QTest::newRow("reggae") << 11 << QList<int>{15, 15, 15, 20, 15, 9, 9, 15, 15, 15};
    QTest::newRow("softrock") << 12 << QList<int>{11, 11, 13, 15, 19, 20, 18, 15, 13, 7};
    QTest::newRow("ska") << 13 << QList<int>{16, 19, 19, 15, 11, 10, 7, 6, 4, 6};
}

void TestEqualizer::presets() {
    QFETCH(int, entry);
    QFETCH(QList<int>, positions);

    Equalizer eq(iniPath());
    Changes changes(eq);
    const EqualizerPositions chosen = eq.LoadEqualizerPreset(entry, flat());
    QCOMPARE(listOf(chosen.bands), positions);

    // Bands already at the preset's position (15 here) raise nothing; the others are
    // announced band 1 first.
    QList<QPair<int, int>> expected;
    // Because flat() holds every band at 15, the expected signals are the non-15 positions in band
    // order: club gives (3,7), (4,10), (5,10), (6,10), (7,12).
    for (int b = 0; b < positions.size(); ++b) {
        if (positions[b] != 15) expected << qMakePair(b, positions[b]);
    }
    QCOMPARE(changes.bandList(), expected);

    // "default" centres the balance; every other preset leaves it.
    const bool isDefault = entry == 1;
    // Only "default" changes the balance, from 20 to 0, so it alone raises one balanceChanged.
    QCOMPARE(chosen.balance, isDefault ? 0 : kPresentBalance);
    QCOMPARE(changes.balance.size(), isDefault ? 1 : 0);
    if (isDefault) QCOMPARE(changes.balance.at(0).at(0).toInt(), 0);

    // Choosing it again changes nothing more.
    Changes again(eq);
    // The present positions already match the preset, so no band moves and nothing is announced.
    QCOMPARE(listOf(eq.LoadEqualizerPreset(entry, chosen).bands), positions);
    QCOMPARE(again.bands.size(), 0);
    QCOMPARE(again.balance.size(), 0);
    // No preset writes the listener's own file.
    QVERIFY(!QFile::exists(iniPath()));
}

void TestEqualizer::entriesOutsideTheListChangeNothing() {
    Equalizer eq(iniPath());
    Changes changes(eq);
    EqualizerPositions present = flat();
    // A non-flat band makes sure that the returned positions are really the present ones and not a
    // reset to flat.
    present.bands[3] = 2;
    // All three entries share one spy, so the zero totals below cover all of them.
    for (int entry : {-1, 14, 1000}) {
        const EqualizerPositions chosen = eq.LoadEqualizerPreset(entry, present);
        QCOMPARE(chosen.bands, present.bands);
        QCOMPARE(chosen.balance, present.balance);
    }
    QCOMPARE(changes.bands.size(), 0);
    QCOMPARE(changes.balance.size(), 0);
}

void TestEqualizer::ownPresetFromFile_data() {
    QTest::addColumn<QByteArray>("file");  // empty: no file at all
    QTest::addColumn<QList<int>>("positions");

    // Band 1 at 3 and band 8 at 27 show which bands a file leaves alone.
    const QList<int> present{15, 3, 15, 15, 15, 15, 15, 15, 27, 15};
    QTest::newRow("no file changes nothing") << QByteArray() << present;
    // The key strackbarN feeds band N - 3, so strackbar3 is band 0 and strackbar12 is band 9.
    QTest::newRow("all ten keys")
        << QByteArray(
               "[Equalizer]\nstrackbar3=1\nstrackbar4=2\nstrackbar5=3\nstrackbar6=4\nstrackbar7=5\n"
               "strackbar8=6\nstrackbar9=7\nstrackbar10=8\nstrackbar11=9\nstrackbar12=10\n")
        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // 40 is held at 30 (-15 dB) and -3 at 0 (+15 dB); a band without a key, or with a value
    // that is no number, stays where it is.
    QTest::newRow("out of range, missing and bad values")
        << QByteArray(
               "[Equalizer]\nstrackbar3=40\nstrackbar5=-3\nstrackbar6=abc\nstrackbar7=\n"
               "strackbar12=30\n")
        << QList<int>{30, 3, 0, 15, 15, 15, 15, 15, 27, 30};
    // Only the Equalizer section is read, so keys under any other section leave every band as it
    // was.
    QTest::newRow("keys in another section")
        << QByteArray("[Other]\nstrackbar3=1\nstrackbar4=2\n") << present;
}

void TestEqualizer::ownPresetFromFile() {
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, positions);

    // An empty row means no file is created at all.
    if (!file.isEmpty()) writeFile(iniPath(), file);
    EqualizerPositions present = flat();
    present.bands = bandsOf({15, 3, 15, 15, 15, 15, 15, 15, 27, 15});

    Equalizer eq(iniPath());
    Changes changes(eq);
    // Entry 0 loads the listener's own preset. The balance stays at 20 in every row.
    const EqualizerPositions chosen = eq.LoadEqualizerPreset(0, present);
    QCOMPARE(listOf(chosen.bands), positions);
    QCOMPARE(chosen.balance, kPresentBalance);
    // In the out-of-range row, bands 0, 2 and 9 move (15 to 30, 15 to 0 and 15 to 30), so there
    // are three signals; in the all-ten-keys row every band differs.
    int moved = 0;
    for (std::size_t b = 0; b < present.bands.size(); ++b)
        moved += present.bands[b] != chosen.bands[b] ? 1 : 0;
    QCOMPARE(changes.bands.size(), moved);
    QCOMPARE(changes.balance.size(), 0);
    // Loading never creates the file; it exists only when the row wrote one.
    QCOMPARE(QFile::exists(iniPath()), !file.isEmpty());
}

void TestEqualizer::saveWritesExactlyTheTenBands() {
    // Lines of other sections and other keys stay as they were.
    writeFile(iniPath(), "[Note]\ntext=kept\n[Equalizer]\nstrackbar7=2\ncomment=mine\n");
    // 0 and 30 are the ends of the range, and 15 is the flat middle.
    const BandPositions saved = bandsOf({0, 3, 6, 9, 12, 15, 18, 21, 24, 30});

    Equalizer eq(iniPath());
    QSignalSpy failed(&eq, &Equalizer::writeFailed);
    // Success is reported by a true return and by no writeFailed signal.
    QVERIFY(eq.sButton5Click(saved));
    QCOMPARE(failed.size(), 0);

    const settings::IniFile ini(iniPath());
    QCOMPARE(ini.readSections(),
             (QStringList{QStringLiteral("Note"), QStringLiteral("Equalizer")}));
    QCOMPARE(ini.readSection(QStringLiteral("Note")), QStringList{QStringLiteral("text")});
    // Keys that already exist keep their place (strackbar7 and then comment), and new keys follow
    // in band order, skipping 7.
    QStringList keys{QStringLiteral("strackbar7"), QStringLiteral("comment")};
    for (int k : {3, 4, 5, 6, 8, 9, 10, 11, 12}) keys << QStringLiteral("strackbar%1").arg(k);
    QCOMPARE(ini.readSection(QStringLiteral("Equalizer")), keys);
    QCOMPARE(ini.readString(QStringLiteral("Equalizer"), QStringLiteral("comment"), {}),
             QStringLiteral("mine"));
    // Band b is stored under strackbar(b + 3) as a decimal string: band 0 gives strackbar3=0 and
    // band 9 gives strackbar12=30.
    for (int b = 0; b < 10; ++b)
        QCOMPARE(ini.readString(QStringLiteral("Equalizer"),
                                QStringLiteral("strackbar%1").arg(b + 3), {}),
                 QString::number(saved[std::size_t(b)]));

    // Round trip: "Мои настройки" brings the saved bands back from any positions, and the
    // balance is not part of it.
    EqualizerPositions elsewhere = flat();
    // Position 29 differs from every saved value, so each band that comes back has to come from
    // the file.
    elsewhere.bands.fill(29);
    const EqualizerPositions chosen = eq.LoadEqualizerPreset(0, elsewhere);
    QCOMPARE(chosen.bands, saved);
    QCOMPARE(chosen.balance, kPresentBalance);
}

void TestEqualizer::saveFailureIsReported() {
    // The parent directory does not exist, so the write cannot succeed.
    const QString path = m_dir->filePath(QStringLiteral("missing/Equalizer.ini"));
    Equalizer eq(path);
    QSignalSpy failed(&eq, &Equalizer::writeFailed);
    // A failed save returns false and emits writeFailed exactly once, carrying the message and the
    // path.
    QVERIFY(!eq.sButton5Click(bandsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Unable to write to ") + path);
}

QTEST_GUILESS_MAIN(TestEqualizer)
#include "tst_equalizer.moc"
