/*
 * Qt Test cases for settings::IniFile. init gives every test function, and every data row, its own
 * numbered file path inside one temporary directory. Each case writes raw bytes with writeBytes,
 * runs IniFile calls on that path, and then checks the returned values or the exact bytes left on
 * disk with readBytes. The cases cover lookup rules, in-place writes that keep the surrounding
 * bytes, section and key listing, erasing, batches that put off the file replacement until a
 * commit, and failures that must leave the old file whole.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "settings/inifile.h"

using settings::IniFile;

namespace {

// Returns true only when the file opened and every byte was written. WriteOnly truncates an
// existing file, so the file ends up holding exactly these bytes.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An absent or unreadable file gives an empty array instead of an error, so callers compare
// contents without checking for failure.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// m_dir lives as long as the test object, and every file the cases create sits inside it.
class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before each test function, and before each row of a data-driven one.
    // Pre-incrementing the counter names the files 1.ini, 2.ini and so on, and leaves each file
    // uncreated, so rows with null content really test a missing file.
    void init() {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("%1.ini").arg(++m_counter));
    }

    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void readClamped_data();
    void readClamped();
    void write_data();
    void write();
    void writeRefusesNamesTheFileCannotHold();
    void sectionsAndKeys();
    void eraseAndDelete();
    void readsTheFileEveryTime();
    void batchReplacesTheFileOnce();
    void batchJoinedByEveryFileOfItsPath();
    void interruptedWriteKeepsOldFile();
    void unreadableFileIsNotReplaced();

private:
    // QTemporaryDir removes itself and its contents when destroyed, which cleans up every numbered
    // file.
    QTemporaryDir m_dir;
    QString m_path;
    // Only ever grows, so no two cases share a file.
    int m_counter = 0;
};

// Every row reads with the default "<def>", so "<def>" as the expected value means the key was not
// found.
void TestIniFile::readString_data() {
    QTest::addColumn<QByteArray>("content");  // null: no file at all
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray basic("[Main]\nNickname=Vasya\n");
    QTest::newRow("plain") << basic << "Main"
                           << "Nickname"
                           << "Vasya";
    QTest::newRow("names ignore case") << basic << "MAIN"
                                       << "nickNAME"
                                       << "Vasya";
    QTest::newRow("missing file") << QByteArray() << "Main"
                                  << "Nickname"
                                  << "<def>";
    QTest::newRow("missing key") << basic << "Main"
                                 << "Other"
                                 << "<def>";
    QTest::newRow("missing section") << basic << "Other"
                                     << "Nickname"
                                     << "<def>";
    // k sits under [A], and a key belongs to the last header above it, so asking section B for it
    // gives the default.
    QTest::newRow("key of another section") << QByteArray("[A]\nk=1\n[B]\nj=2\n") << "B"
                                            << "k"
                                            << "<def>";
    // The UTF-8 byte order mark is skipped and each trailing \r is dropped, so the header and the
    // value match without stray bytes.
    QTest::newRow("BOM and CRLF") << QByteArray("\xEF\xBB\xBF[Main]\r\nNickname=Vasya\r\n")
                                  << "Main"
                                  << "Nickname"
                                  << "Vasya";
    // Blanks around the header name, the key and the value are trimmed, while the space inside the
    // value stays.
    QTest::newRow("spaces around the sign")
        << QByteArray("  [ Main ]  \nNickname =  Vasya Pupkin  \n") << "Main"
        << "Nickname"
        << "Vasya Pupkin";
    // Only the first '=' splits key from value, so the later '=' signs of a URL stay in the value.
    QTest::newRow("equals sign inside the value")
        << QByteArray("[Channel]\nUrl1=http://h/x?a=b&c=d\n") << "Channel"
        << "Url1"
        << "http://h/x?a=b&c=d";
    QTest::newRow("empty value") << QByteArray("[A]\nk=\n") << "A"
                                 << "k"
                                 << "";
    // k and K are one key when case is ignored, and the first line of it wins.
    QTest::newRow("first of duplicate keys") << QByteArray("[A]\nk=first\nK=second\n") << "A"
                                             << "k"
                                             << "first";
    // [A] and [a] form one section, so a key in the later block is still found under "A".
    QTest::newRow("section in two blocks") << QByteArray("[A]\nx=1\n[B]\ny=2\n[a]\nk=late\n") << "A"
                                           << "k"
                                           << "late";
    // A key above every header belongs to no section, so A does not see it.
    QTest::newRow("keys before any section belong to none")
        << QByteArray("k=loose\n[A]\nj=1\n") << "A"
        << "k"
        << "<def>";
    QTest::newRow("lines without the sign and blank lines")
        << QByteArray("garbage\n\n[A]\nnonsense line\n\nk=v\n") << "A"
        << "k"
        << "v";
    // A line starting with ';' is a comment even though it holds '='.
    QTest::newRow("comment line is no key") << QByteArray("[A]\n;k=commented\n") << "A"
                                            << "k"
                                            << "<def>";
    // "[B" has no closing bracket and so is not a header. The row expects the value of the first k
    // line.
    QTest::newRow("unclosed section header opens nothing")
        << QByteArray("[A]\nk=a\n[B\nk=b\n") << "A"
        << "k"
        << "a";
    QTest::newRow("no final line end") << QByteArray("[A]\nk=v") << "A"
                                       << "k"
                                       << "v";
    QTest::newRow("UTF-8 value") << QByteArray("[sDir]\nsDir=/home/вася/Музыка\n") << "sDir"
                                 << "sDir"
                                 << "/home/вася/Музыка";
    // These bytes are not valid UTF-8, and the expected value shows the line read as Windows-1251
    // instead.
    QTest::newRow("Windows-1251 value")
        << QByteArray("[sDir]\nsDir=C:\\\xCC\xF3\xE7\xFB\xEA\xE0\n") << "sDir"
        << "sDir"
        << "C:\\Музыка";
    // The same fallback applies to section and key names, so they match names asked for in
    // Cyrillic.
    QTest::newRow("Windows-1251 key and section")
        << QByteArray("[\xD1\xE5\xEA\xF6\xE8\xFF]\n\xCA\xEB\xFE\xF7=1\n") << "Секция"
        << "ключ"
        << "1";
    // Case folding covers Cyrillic letters as well as ASCII.
    QTest::newRow("Cyrillic names ignore case") << QByteArray("[Секция]\nКлюч=да\n") << "СЕКЦИЯ"
                                                << "ключ"
                                                << "да";
}

// A fresh IniFile on each row checks the read path alone, with no object state carried over.
void TestIniFile::readString() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    if (!content.isNull()) QVERIFY(writeBytes(m_path, content));
    QCOMPARE(IniFile(m_path).readString(section, key, QStringLiteral("<def>")), expected);
}

// Rows trace the integer rule: an optional leading '-' followed by ASCII decimal digits, with
// surrounding blanks trimmed, and a result that fits an int. Anything else gives the default 77.
// For example, "2147483648" is one above the int maximum and gives 77, while a 24-character run of
// zeros ending in 1 gives 1, so length alone is not what rejects "far too long".
void TestIniFile::readInteger_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected");  // the default is 77

    QTest::newRow("positive") << QByteArray("42") << 42;
    QTest::newRow("negative") << QByteArray("-16777212") << -16777212;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("minus zero") << QByteArray("-0") << 0;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("surrounding spaces") << QByteArray("  12\t") << 12;
    QTest::newRow("largest int") << QByteArray("2147483647") << 2147483647;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int before the
    // minus is applied.
    QTest::newRow("smallest int") << QByteArray("-2147483648") << int(-2147483647 - 1);
    QTest::newRow("one above int") << QByteArray("2147483648") << 77;
    QTest::newRow("one below int") << QByteArray("-2147483649") << 77;
    QTest::newRow("far too long") << QByteArray("99999999999999999999999") << 77;
    QTest::newRow("long run of zeros") << QByteArray("000000000000000000000001") << 1;
    QTest::newRow("empty") << QByteArray("") << 77;
    QTest::newRow("minus alone") << QByteArray("-") << 77;
    // A leading '+' is not accepted, unlike the '-'.
    QTest::newRow("plus sign") << QByteArray("+5") << 77;
    QTest::newRow("trailing letters") << QByteArray("12abc") << 77;
    QTest::newRow("inner space") << QByteArray("1 2") << 77;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << 77;
    QTest::newRow("decimal point") << QByteArray("1.5") << 77;
    QTest::newRow("two minus signs") << QByteArray("--3") << 77;
    QTest::newRow("not a number") << QByteArray("abc") << 77;
    // A digit outside ASCII is rejected like any other letter.
    QTest::newRow("Arabic-Indic digit") << QByteArray("\xD9\xA3") << 77;
}

void TestIniFile::readInteger() {
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);
    // The value is stored under "S"/"k" and asked for as "s"/"K", so every row also checks
    // case-insensitive lookup.
    QVERIFY(writeBytes(m_path, "[S]\nk=" + stored + "\n"));
    QCOMPARE(IniFile(m_path).readInteger(QStringLiteral("s"), QStringLiteral("K"), 77), expected);
}

// A stored integer gives true when non-zero and false when zero. A value that is not an integer
// gives def. For example, "true" with def false returns false.
void TestIniFile::readBool_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");

    QTest::newRow("1") << QByteArray("1") << false << true;
    QTest::newRow("0") << QByteArray("0") << true << false;
    QTest::newRow("other non-zero") << QByteArray("5") << false << true;
    QTest::newRow("negative") << QByteArray("-1") << false << true;
    QTest::newRow("word true is no integer") << QByteArray("true") << false << false;
    QTest::newRow("word false is no integer") << QByteArray("false") << true << true;
    // An empty value is not an integer, so def decides.
    QTest::newRow("empty") << QByteArray("") << true << true;
}

void TestIniFile::readBool() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    QVERIFY(writeBytes(m_path, "[Main]\nsCheckBox1Checked=" + stored + "\n"));
    QCOMPARE(
        IniFile(m_path).readBool(QStringLiteral("Main"), QStringLiteral("sCheckBox1Checked"), def),
        expected);
}

// The parsed value is limited to [min, max]. For example, 150 with 0..100 gives 100, and -3 gives
// 0.
void TestIniFile::readClamped_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("expected");  // the default is 50

    QTest::newRow("inside") << QByteArray("30") << 0 << 100 << 30;
    QTest::newRow("above") << QByteArray("150") << 0 << 100 << 100;
    QTest::newRow("below") << QByteArray("-3") << 0 << 100 << 0;
    QTest::newRow("on the low end") << QByteArray("100") << 100 << 255 << 100;
    // The smallest int lands on the low end of a negative range, -50.
    QTest::newRow("far below a negative range") << QByteArray("-2147483648") << -50 << 50 << -50;
    // An unparsable value gives the default 50, which here also lies inside the range.
    QTest::newRow("not a number gives the default") << QByteArray("x") << 0 << 100 << 50;
}

void TestIniFile::readClamped() {
    QFETCH(QByteArray, stored);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, expected);
    QVERIFY(writeBytes(m_path, "[Volue]\nstrackbar1=" + stored + "\n"));
    QCOMPARE(settings::readClamped(IniFile(m_path), QStringLiteral("Volue"),
                                   QStringLiteral("strackbar1"), 50, min, max),
             expected);
}

// A null before means no file exists. after is the exact expected file content, and readBack is
// the value read back through the same object that wrote it.
void TestIniFile::write_data() {
    QTest::addColumn<QByteArray>("before");  // null: no file at all
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("first write creates the file")
        << QByteArray() << "Main"
        << "sCheckBox1Checked"
        << "1" << QByteArray("[Main]\nsCheckBox1Checked=1\n") << "1";
    // The BOM, the comment, the CRLF endings, the blank line and the spaced "x = 1 " line stay
    // byte for byte. Names match whatever their case, and only the text after '=' changes.
    QTest::newRow("replaced in place, other lines untouched")
        << QByteArray("\xEF\xBB\xBF; kept\r\n[Volue]\r\nstrackbar1=50\r\n\r\n[X]\r\nx = 1 \r\n")
        << "VOLUE"
        << "STRACKBAR1"
        << "70"
        << QByteArray("\xEF\xBB\xBF; kept\r\n[Volue]\r\nstrackbar1=70\r\n\r\n[X]\r\nx = 1 \r\n")
        << "70";
    // A new key goes after the last key line of its section, so it lands before the blank line
    // that ends [A].
    QTest::newRow("key added to its section, before the blank line")
        << QByteArray("[A]\na=1\n\n[B]\nb=2\n") << "a"
        << "c"
        << "3" << QByteArray("[A]\na=1\nc=3\n\n[B]\nb=2\n") << "3";
    // When a section is split into blocks, a new key joins the first block.
    QTest::newRow("key added to the first block of a split section")
        << QByteArray("[A]\na=1\n[B]\nb=2\n[A]\nd=4\n") << "A"
        << "c"
        << "3" << QByteArray("[A]\na=1\nc=3\n[B]\nb=2\n[A]\nd=4\n") << "3";
    // A line end is added to the unfinished last line first, so the new header does not join it.
    QTest::newRow("section added after a last line without its end")
        << QByteArray("[A]\na=1") << "B"
        << "b"
        << "2" << QByteArray("[A]\na=1\n[B]\nb=2\n") << "2";
    // Lines that are added take the file's own line ending.
    QTest::newRow("CRLF file gets CRLF lines") << QByteArray("[A]\r\na=1\r\n") << "A"
                                               << "b"
                                               << "2" << QByteArray("[A]\r\na=1\r\nb=2\r\n") << "2";
    // Untouched lines keep their Windows-1251 bytes, and only the written line is UTF-8.
    QTest::newRow("Windows-1251 lines kept byte for byte")
        << QByteArray("[sDir]\nsDir=\xCC\xF3\xE7\xFB\xEA\xE0\n[nickname]\nnickname=x\n")
        << "nickname"
        << "nickname"
        << "Вася"
        << QByteArray("[sDir]\nsDir=\xCC\xF3\xE7\xFB\xEA\xE0\n[nickname]\nnickname=Вася\n")
        << "Вася";
    // A replaced line is written whole in UTF-8, so the file no longer holds the old bytes.
    QTest::newRow("replacing a Windows-1251 value writes UTF-8")
        << QByteArray("[sDir]\nsDir=\xCC\xF3\xE7\xFB\xEA\xE0\n") << "sDir"
        << "sDir"
        << "Музыка" << QByteArray("[sDir]\nsDir=Музыка\n") << "Музыка";
    // Only the first of the duplicate keys changes, matching what a read returns.
    QTest::newRow("the first of duplicate keys is the one replaced")
        << QByteArray("[A]\nk=1\nk=2\n") << "A"
        << "k"
        << "9" << QByteArray("[A]\nk=9\nk=2\n") << "9";
    // The key keeps its spelling and the blank before '=', while everything after '=' is replaced,
    // including the blank that followed it.
    QTest::newRow("key spelled as in the file, spaces kept")
        << QByteArray("[A]\nKey = old\n") << "a"
        << "KEY"
        << "new" << QByteArray("[A]\nKey =new\n") << "new";
    // CR and LF in a value each become a space, so "\r\n" turns into the two spaces of the
    // expected value and no Url1 key appears.
    QTest::newRow("line break in a value cannot add keys")
        << QByteArray("[Channel]\nName1=a\n") << "Channel"
        << "Name1"
        << "evil\r\nUrl1=x" << QByteArray("[Channel]\nName1=evil  Url1=x\n") << "evil  Url1=x";
    // The length 19 is passed explicitly because the literal holds a NUL byte that would otherwise
    // end it early. Lines with NUL and invalid bytes survive the rewrite unchanged.
    QTest::newRow("NUL and invalid bytes kept")
        << QByteArray("[A]\n\x00\xFF=\xFE\n\x80junk\nk=1\n", 19) << "A"
        << "k"
        << "2" << QByteArray("[A]\n\x00\xFF=\xFE\n\x80junk\nk=2\n", 19) << "2";
    // A line is read as UTF-8 or as Windows-1251 as a whole: a Windows-1251 key kept beside a
    // UTF-8 value would turn the value into Windows-1251 letters on the next read.
    QTest::newRow("Windows-1251 key gets a UTF-8 value and keeps its name")
        << QByteArray("[\xd1\xe5\xea\xf6\xe8\xff]\n\xca\xeb\xfe\xf7=\xe4\xe0\n") << "Секция"
        << "Ключ"
        << "Вася" << QByteArray("[\xd1\xe5\xea\xf6\xe8\xff]\nКлюч=Вася\n") << "Вася";
    // Names count without the blanks around them, as a write stores them: else the key would
    // never be found again and each write would add another copy.
    QTest::newRow("names asked for with blanks around them")
        << QByteArray("[A]\nk=1\n") << " A "
        << "k\t"
        << "2" << QByteArray("[A]\nk=2\n") << "2";
    QTest::newRow("new names with blanks around them")
        << QByteArray() << "B "
        << " k"
        << "1" << QByteArray("[B]\nk=1\n") << "1";
    // The loose key is not taken as part of A, so a new [A] section is appended after it.
    QTest::newRow("keys before any section are not taken for the section")
        << QByteArray("k=loose\n") << "A"
        << "k"
        << "1" << QByteArray("k=loose\n[A]\nk=1\n") << "1";
}

// Checks the return value, the exact bytes on disk and the read-back in turn, so a write that
// reports success but stores something else still fails.
void TestIniFile::write() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QFETCH(QString, readBack);
    if (!before.isNull()) QVERIFY(writeBytes(m_path, before));
    IniFile ini(m_path);
    QVERIFY(ini.writeString(section, key, value));
    QCOMPARE(readBytes(m_path), after);
    QCOMPARE(ini.readString(section, key, QStringLiteral("<def>")), readBack);
}

// Names that would change the file's structure are refused: ']' in a section, '=' or a line break
// in a key, or an empty key. Each call returns false before touching the disk, so the file is
// never created.
void TestIniFile::writeRefusesNamesTheFileCannotHold() {
    IniFile ini(m_path);
    QVERIFY(!ini.writeString(QStringLiteral("A]"), QStringLiteral("k"), QStringLiteral("1")));
    QVERIFY(!ini.writeString(QStringLiteral("A"), QStringLiteral("k=j"), QStringLiteral("1")));
    QVERIFY(!ini.writeString(QStringLiteral("A"), QStringLiteral("k\nj"), QStringLiteral("1")));
    QVERIFY(!ini.writeString(QStringLiteral("A"), QStringLiteral(""), QStringLiteral("1")));
    QVERIFY(!QFile::exists(m_path));
}

// The content has a loose key, plus RowCount and Channel each split into two blocks spelled
// differently.
void TestIniFile::sectionsAndKeys() {
    QVERIFY(writeBytes(m_path,
                       "k=loose\n[RowCount]\nCount=3\n[Channel]\nName1=a\nUrl1=b\n"
                       "[rowcount]\nextra=1\n[Channel]\nname1=dup\nName2=c\n"));
    const IniFile ini(m_path);
    // Sections are listed once each, in first-seen order and first spelling, and the loose key
    // adds none.
    QCOMPARE(ini.readSections(),
             QStringList({QStringLiteral("RowCount"), QStringLiteral("Channel")}));
    // Key names are listed once each under their first spelling. Name1 and name1 count as one.
    QCOMPARE(
        ini.readSection(QStringLiteral("CHANNEL")),
        QStringList({QStringLiteral("Name1"), QStringLiteral("Url1"), QStringLiteral("Name2")}));
    QCOMPARE(ini.readSection(QStringLiteral("Missing")), QStringList());
    using Values = QList<std::pair<QString, QString>>;
    // Each key gives its first value, so Name1 is "a" and not "dup".
    QCOMPARE(ini.readSectionValues(QStringLiteral("channel")),
             Values({{QStringLiteral("Name1"), QStringLiteral("a")},
                     {QStringLiteral("Url1"), QStringLiteral("b")},
                     {QStringLiteral("Name2"), QStringLiteral("c")}}));
    QCOMPARE(ini.readSectionValues(QStringLiteral("Missing")), Values());
    QVERIFY(ini.sectionExists(QStringLiteral("rowCOUNT")));
    QVERIFY(!ini.sectionExists(QStringLiteral("Count")));
    QVERIFY(ini.valueExists(QStringLiteral("rowcount"), QStringLiteral("EXTRA")));
    QVERIFY(!ini.valueExists(QStringLiteral("RowCount"), QStringLiteral("k")));
    // A file that does not exist reports no sections.
    QVERIFY(
        !IniFile(m_dir.filePath(QStringLiteral("none.ini"))).sectionExists(QStringLiteral("A")));
}

// Erasing removes every block of the section, whatever its case, header lines included, while the
// comment above stays. Deleting a key removes every line of it, so both k and K go and the bare
// header is left.
void TestIniFile::eraseAndDelete() {
    QVERIFY(writeBytes(m_path, "; head\n[Section]\n1=a\n2=b\n[Keep]\nk=1\nK=2\n[section]\n3=c\n"));
    IniFile ini(m_path);
    QVERIFY(ini.eraseSection(QStringLiteral("SECTION")));
    QCOMPARE(readBytes(m_path), QByteArray("; head\n[Keep]\nk=1\nK=2\n"));
    QVERIFY(ini.deleteKey(QStringLiteral("keep"), QStringLiteral("k")));
    QCOMPARE(readBytes(m_path), QByteArray("; head\n[Keep]\n"));
    QVERIFY(!ini.valueExists(QStringLiteral("Keep"), QStringLiteral("k")));

    // Erasing in a missing file is done without creating it.
    IniFile missing(m_dir.filePath(QStringLiteral("missing.ini")));
    // Both calls report success on a missing file.
    QVERIFY(missing.eraseSection(QStringLiteral("Section")));
    QVERIFY(missing.deleteKey(QStringLiteral("Section"), QStringLiteral("1")));
    QVERIFY(!QFile::exists(missing.path()));
}

// No content is cached between calls. The reader sees the writer's value and then an outside
// overwrite, and writeBool stores true as "1" in a new section appended at the end.
void TestIniFile::readsTheFileEveryTime() {
    const IniFile reader(m_path);
    IniFile writer(m_path);
    QVERIFY(writer.writeInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 10));
    QCOMPARE(reader.readInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 50), 10);
    QVERIFY(writeBytes(m_path, "[Volue]\nstrackbar1=20\n"));
    QCOMPARE(reader.readInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 50), 20);
    QVERIFY(writer.writeBool(QStringLiteral("Main"), QStringLiteral("sCheckBox3Checked"), true));
    QCOMPARE(readBytes(m_path),
             QByteArray("[Volue]\nstrackbar1=20\n[Main]\nsCheckBox3Checked=1\n"));
}

// A batch works on a copy in memory: reads see its writes, the file stays as it was until
// the commit writes everything at once, and the same writes one by one give the same file.
void TestIniFile::batchReplacesTheFileOnce() {
    // Erasing [Section] also drops key 7. The writes then re-add Section after Volue, so the final
    // order is Volue, Section, Main, and strackbar1 ends at 80 after two writes.
    const QByteArray before("; head\r\n[Section]\r\n1=a\r\n7=left over\r\n[Volue]\r\nstrackbar1=40\r\n");
    const QString single = m_dir.filePath(QStringLiteral("single.ini"));
    QVERIFY(writeBytes(m_path, before));
    QVERIFY(writeBytes(single, before));
    // The same steps run on a batched object and on a plain one, so their files can be compared.
    const auto apply = [](IniFile& ini) {
        QVERIFY(ini.eraseSection(QStringLiteral("Section")));
        QVERIFY(ini.writeString(QStringLiteral("Section"), QStringLiteral("1"), QStringLiteral("b")));
        QVERIFY(ini.writeString(QStringLiteral("Section"), QStringLiteral("2"), QStringLiteral("c")));
        QVERIFY(ini.writeInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 70));
        QVERIFY(ini.writeInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 80));
        QVERIFY(ini.writeBool(QStringLiteral("Main"), QStringLiteral("sCheckBox1Checked"), true));
        QVERIFY(ini.writeBool(QStringLiteral("Main"), QStringLiteral("sCheckBox3Checked"), false));
    };

    IniFile batched(m_path);
    batched.beginBatch();
    apply(batched);
    // The file is still unchanged, while reads through the batch already see 80 and the rebuilt
    // Section.
    QCOMPARE(readBytes(m_path), before);
    QCOMPARE(batched.readInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 0), 80);
    QCOMPARE(batched.readSection(QStringLiteral("Section")), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(batched.readSectionValues(QStringLiteral("Section")),
             (QList<std::pair<QString, QString>>{{QStringLiteral("1"), QStringLiteral("b")},
                                                 {QStringLiteral("2"), QStringLiteral("c")}}));
    QVERIFY(batched.commitBatch());

    IniFile oneByOne(single);
    apply(oneByOne);
    // The committed batch and the call-by-call writes must give identical bytes.
    QCOMPARE(readBytes(m_path), readBytes(single));
    QCOMPARE(readBytes(m_path), QByteArray("; head\r\n[Volue]\r\nstrackbar1=80\r\n[Section]\r\n1=b\r\n2=c\r\n"
                                            "[Main]\r\nsCheckBox1Checked=1\r\nsCheckBox3Checked=0\r\n"));

    // A batch never committed leaves the file alone.
    batched.beginBatch();
    QVERIFY(batched.writeString(QStringLiteral("Volue"), QStringLiteral("strackbar1"), QStringLiteral("1")));
    // Replacing the object drops its uncommitted batch, so the next read finds the committed 80
    // and not 1.
    batched = IniFile(m_path);
    QCOMPARE(batched.readInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 0), 80);
}

// Two windows saving at the program's end each write through an IniFile of their own: inside
// one batch of the path, their writes make one replacement of the file, and inner commits
// write nothing. A batch that touched nothing makes no file.
void TestIniFile::batchJoinedByEveryFileOfItsPath() {
    const QByteArray before("[Form4 info]\nLeft=1\n[Volue]\nstrackbar1=40\n");
    QVERIFY(writeBytes(m_path, before));
    {
        // end opens the batch of this path first. chat's begin and commit nest inside it and write
        // nothing. main never calls beginBatch, yet its reads and writes go through the shared
        // batch. Only end's commit writes the file.
        IniFile end(m_path);
        end.beginBatch();
        IniFile chat(m_path);
        chat.beginBatch();
        QVERIFY(chat.writeInteger(QStringLiteral("Form4 info"), QStringLiteral("Left"), 7));
        QVERIFY(chat.commitBatch());
        QCOMPARE(readBytes(m_path), before);
        IniFile main(m_path);
        QCOMPARE(main.readInteger(QStringLiteral("Form4 info"), QStringLiteral("Left"), 0), 7);
        QVERIFY(main.writeInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 60));
        QCOMPARE(readBytes(m_path), before);
        QVERIFY(end.commitBatch());
    }
    const QByteArray after("[Form4 info]\nLeft=7\n[Volue]\nstrackbar1=60\n");
    QCOMPARE(readBytes(m_path), after);

    // Dropped without a commit: the writes of every file in it go with it, and later writes
    // go to the file again.
    {
        // Destroying the uncommitted batch at the closing brace also discards the write made
        // through the temporary IniFile of the same path.
        IniFile dropped(m_path);
        dropped.beginBatch();
        QVERIFY(IniFile(m_path).writeInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 1));
    }
    QCOMPARE(readBytes(m_path), after);
    // With no batch left open, writes reach the file directly again.
    QVERIFY(IniFile(m_path).writeInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 2));
    QCOMPARE(IniFile(m_path).readInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 0), 2);

    // An empty batch on a missing path commits with true and creates nothing.
    IniFile missing(m_dir.filePath(QStringLiteral("never.ini")));
    missing.beginBatch();
    QVERIFY(missing.commitBatch());
    QVERIFY(!QFile::exists(missing.path()));
}

// A write that dies half-way (here: the file size limit of the process is hit while the new
// content is written) must leave the old file whole and report the failure.
void TestIniFile::interruptedWriteKeepsOldFile() {
    const QByteArray old("[sDir]\nsDir=/old/folder\n[Volue]\nstrackbar1=40\n");
    QVERIFY(writeBytes(m_path, old));
    IniFile ini(m_path);

    // The saved limit is restored afterwards. SIGXFSZ is ignored so that going over the limit
    // makes the write fail instead of ending the process. The limit is the old size plus 16 bytes,
    // so a 4096-character value cannot fit.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = rlim_t(old.size() + 16);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written =
        ini.writeString(QStringLiteral("sDir"), QStringLiteral("sDir"), QString(4096, u'x'));
    // The limit and the handler are restored before any check, because a failing check returns
    // from the function and would leave them in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!written);
    QCOMPARE(readBytes(m_path), old);
    // Reading through the same object still gives the old value, so no changed content lingers in
    // it.
    QCOMPARE(ini.readString(QStringLiteral("sDir"), QStringLiteral("sDir"), {}),
             QStringLiteral("/old/folder"));
    // No temporary file is left beside it.
    const QStringList leftovers =
        QDir(m_dir.path()).entryList(QDir::Files).filter(QFileInfo(m_path).fileName());
    // Only entries whose names contain the ini file's name are kept, and the sole one must be the
    // file itself.
    QCOMPARE(leftovers, QStringList({QFileInfo(m_path).fileName()}));
}

// The file exists but cannot be read (here: no read permission, which binds everyone but
// root). A write would otherwise replace the whole file with the one key it writes.
void TestIniFile::unreadableFileIsNotReplaced() {
    // Root would read the file anyway, so the case cannot be set up for it.
    if (geteuid() == 0) QSKIP("root reads files regardless of their permissions");
    const QByteArray old("[Volue]\nstrackbar1=40\n[Main]\nsCheckBox1Checked=1\n");
    QVERIFY(writeBytes(m_path, old));
    // Write-only permission means the file exists, but opening it for reading fails.
    QVERIFY(QFile::setPermissions(m_path, QFileDevice::WriteOwner));
    IniFile ini(m_path);
    // A read of an unreadable file gives the default.
    QCOMPARE(ini.readInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 50), 50);
    // Each change is refused with false instead of writing a file built from nothing.
    QVERIFY(!ini.writeInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 60));
    QVERIFY(!ini.eraseSection(QStringLiteral("Main")));
    QVERIFY(!ini.deleteKey(QStringLiteral("Main"), QStringLiteral("sCheckBox1Checked")));
    // Read permission is given back so readBytes can confirm the old bytes survived.
    QVERIFY(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(readBytes(m_path), old);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
