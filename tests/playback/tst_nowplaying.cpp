/*
 * Tests for turning a stream's metadata block into the title on air, and into the label, tooltip
 * and balloon that show it. playback::extractTitle reads raw bytes and gives no value when there
 * is no marker. playback::readTitle sorts an optional metadata string into one of three kinds, and
 * titleDisplay turns that kind into what the window updates. The last two cases check the marquee:
 * scrollLeft moves the label one step per tick, and scrollLeftAfter must land where that many
 * single steps land.
 */
#include <QTest>

#include "playback/nowplaying.h"

using namespace playback;

namespace {

// Marks a row whose metadata holds no "StreamTitle=" at all.
const QString kUnchanged = QStringLiteral("<unchanged>");

}  // namespace

class TestNowPlaying : public QObject {
    Q_OBJECT

private slots:
    void extractTitle_data();
    void extractTitle();
    void readTitle();
    void titleDisplay_data();
    void titleDisplay();
    void scrollingPassesTheWholeTitle_data();
    void scrollingPassesTheWholeTitle();
    void scrollCatchesUpWithTheClock_data();
    void scrollCatchesUpWithTheClock();
};

// Each expected title is the text after "StreamTitle='" up to the first ";" in the block, with the
// character just before that ";" dropped and every "/", ":" and "\" removed.
void TestNowPlaying::extractTitle_data() {
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QString>("title");

    QTest::newRow("title and url") << QByteArray("StreamTitle='Artist - Song';StreamUrl='';")
                                   << QStringLiteral("Artist - Song");
    QTest::newRow("slash removed")
        << QByteArray("StreamTitle='AC/DC - T.N.T.';") << QStringLiteral("ACDC - T.N.T.");
    QTest::newRow("colon removed")
        << QByteArray("StreamTitle='Song: Part 1';") << QStringLiteral("Song Part 1");
    QTest::newRow("backslash removed")
        << QByteArray("StreamTitle='A\\B - C';") << QStringLiteral("AB - C");
    QTest::newRow("all three, blanks kept")
        << QByteArray("StreamTitle='A/B: C\\D';") << QStringLiteral("AB CD");
    QTest::newRow("markup stays literal")
        << QByteArray("StreamTitle='<b>x</b>';") << QStringLiteral("<b>x<b>");
    // The first ";" after the marker is the one after "Hello". Dropping the "o" in front of it
    // leaves "Hell".
    QTest::newRow("semicolon inside the title")
        << QByteArray("StreamTitle='Hello; World';") << QStringLiteral("Hell");
    QTest::newRow("apostrophe inside the title")
        << QByteArray("StreamTitle='Don't Stop';") << QStringLiteral("Don't Stop");
    QTest::newRow("blanks kept") << QByteArray("StreamTitle=' A ';") << QStringLiteral(" A ");
    QTest::newRow("empty title") << QByteArray("StreamTitle='';") << QString();
    // A title is still found here, but it is empty, because the first ";" in the block comes
    // before the marker.
    QTest::newRow("semicolon before the title")
        << QByteArray("StreamUrl='x';StreamTitle='Song';") << QString();
    // A marker with no ";" after it still counts as a title, an empty one, not as a missing
    // marker.
    QTest::newRow("no semicolon") << QByteArray("StreamTitle='Song'") << QString();
    QTest::newRow("block cut short") << QByteArray("StreamTitle='Artist - So") << QString();
    QTest::newRow("marker only") << QByteArray("StreamTitle=") << QString();
    QTest::newRow("semicolon right after the marker") << QByteArray("StreamTitle=;") << QString();
    QTest::newRow("first of two titles")
        << QByteArray("StreamTitle='A';StreamTitle='B';") << QStringLiteral("A");
    QTest::newRow("text before the marker")
        << QByteArray("x StreamTitle='A';") << QStringLiteral("A");
    QTest::newRow("zero padding of the slot")
        << QByteArray("StreamTitle='A';\0\0\0\0", 20) << QStringLiteral("A");
    // The zero byte ends the block before any ";" is reached, so the title is empty.
    QTest::newRow("block ends at a zero byte")
        << QByteArray("StreamTitle='AB\0';", 18) << QString();
    QTest::newRow("utf-8") << QByteArray("StreamTitle='Кино - Группа крови';")
                           << QStringLiteral("Кино - Группа крови");
    // These bytes are not valid UTF-8, so the row expects them to be read as windows-1251.
    QTest::newRow("windows-1251") << QByteArray(
                                         "StreamTitle='\xca\xe8\xed\xee - \xcf\xe0\xf7\xea\xe0';")
                                  << QStringLiteral("Кино - Пачка");
    // Bytes that could open a UTF-8 sequence but are not followed by valid continuation bytes
    // still fall back to windows-1251.
    QTest::newRow("windows-1251 letters that look like utf-8 lead bytes")
        << QByteArray("StreamTitle='\xd0\xee\xea';") << QStringLiteral("Рок");
    // The character in front of the ";" is dropped whole, not one byte of it.
    QTest::newRow("utf-8 character before the semicolon")
        << QByteArray("StreamTitle='Привет;") << QStringLiteral("Приве");
    // A removed character in front of a U+FEFF leaves it at the title's start, where it is
    // text like any other, no byte order mark.
    QTest::newRow("zero width no-break space after a removed slash")
        << QByteArray("StreamTitle='/\xEF\xBB\xBF" "A';") << QString(QChar(0xFEFF)) + u'A';
    // In each of these rows no title is found: the marker is absent, is in a different case, or
    // comes after a zero byte.
    QTest::newRow("empty metadata") << QByteArray() << kUnchanged;
    QTest::newRow("url only") << QByteArray("StreamUrl='http://x';") << kUnchanged;
    QTest::newRow("marker in other case") << QByteArray("streamtitle='x';") << kUnchanged;
    QTest::newRow("marker after a zero byte") << QByteArray("\0StreamTitle='x';", 17) << kUnchanged;
}

void TestNowPlaying::extractTitle() {
    QFETCH(QByteArray, metadata);
    QFETCH(QString, title);

    const std::optional<QString> extracted = playback::extractTitle(metadata);
    // The sentinel row expects no value at all. If a title does come back, the failure message
    // prints it.
    if (title == kUnchanged) {
        QVERIFY2(!extracted, qPrintable(extracted.value_or(QString())));
        return;
    }
    QVERIFY(extracted);
    QCOMPARE(*extracted, title);
}

void TestNowPlaying::readTitle() {
    // Without metadata the kind is NoMetadata. Metadata without the marker is NoStreamTitle. A
    // marker with an empty title is still Title, with an empty string.
    const TitleRead none = playback::readTitle(std::nullopt);
    QCOMPARE(none.kind, TitleRead::Kind::NoMetadata);

    const TitleRead noTitle = playback::readTitle(std::string("StreamUrl='x';"));
    QCOMPARE(noTitle.kind, TitleRead::Kind::NoStreamTitle);

    const TitleRead empty = playback::readTitle(std::string("StreamTitle='';"));
    QCOMPARE(empty.kind, TitleRead::Kind::Title);
    QVERIFY(empty.title.isEmpty());

    const TitleRead song = playback::readTitle(std::string("StreamTitle='AC/DC - T.N.T.';"));
    QCOMPARE(song.kind, TitleRead::Kind::Title);
    QCOMPARE(song.title, QStringLiteral("ACDC - T.N.T."));
}

void TestNowPlaying::titleDisplay_data() {
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<bool>("noMetadata");
    QTest::addColumn<bool>("balloonOption");
    QTest::addColumn<QString>("label");  // kUnchanged: left as it is
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<bool>("balloon");

    // The fixed text the tooltip falls back to when the stream sends no metadata.
    const QString noTitle = QString::fromUtf8(kNoTitleTooltip);
    QTest::newRow("title, no balloon")
        << QByteArray("StreamTitle='A - B';") << false << false << QStringLiteral("A - B")
        << QStringLiteral("A - B") << false;
    QTest::newRow("title with balloon")
        << QByteArray("StreamTitle='A - B';") << false << true << QStringLiteral("A - B")
        << QStringLiteral("A - B") << true;
    // An empty title is still news: the label and the tooltip are cleared, and the balloon appears
    // when the option is on.
    QTest::newRow("empty title with balloon")
        << QByteArray("StreamTitle='';") << false << true << QString() << QString() << true;
    // Without metadata the label is left alone and the tooltip gets the fixed text. No balloon
    // appears, even when the option is on.
    QTest::newRow("no metadata") << QByteArray() << true << true << kUnchanged << noTitle << false;
    // Metadata without a title changes nothing on screen.
    QTest::newRow("no stream title")
        << QByteArray("StreamUrl='';") << false << true << kUnchanged << kUnchanged << false;
}

void TestNowPlaying::titleDisplay() {
    QFETCH(QByteArray, metadata);
    QFETCH(bool, noMetadata);
    QFETCH(bool, balloonOption);
    QFETCH(QString, label);
    QFETCH(QString, tooltip);
    QFETCH(bool, balloon);

    // The flag picks nullopt rather than an empty string. An empty string is metadata without a
    // marker, which would read as NoStreamTitle instead of NoMetadata.
    const std::optional<std::string> tags =
        noMetadata ? std::nullopt : std::optional<std::string>(metadata.toStdString());
    const TitleDisplay shown = playback::titleDisplay(playback::readTitle(tags), balloonOption);
    // An absent optional means the widget keeps what it shows, so it is compared as the sentinel.
    QCOMPARE(shown.label.value_or(kUnchanged), label);
    QCOMPARE(shown.tooltip.value_or(kUnchanged), tooltip);
    QCOMPARE(shown.balloon, balloon);
}

void TestNowPlaying::scrollingPassesTheWholeTitle_data() {
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("windowWidth");
    QTest::newRow("short title") << 50 << 300;
    QTest::newRow("title wider than the window") << 1000 << 300;
    QTest::newRow("empty title") << 0 << 300;
}

void TestNowPlaying::scrollingPassesTheWholeTitle() {
    QFETCH(int, labelWidth);
    QFETCH(int, windowWidth);

    // From the right edge, a pixel per tick, until the label has left the page entirely.
    int left = windowWidth;
    // The tick cap ends the loop if the label never wraps back to the right edge.
    int ticks = 0;
    int leftmost = left;
    do {
        left = scrollLeft(left, labelWidth, windowWidth);
        leftmost = std::min(leftmost, left);
        ++ticks;
    } while (left != windowWidth && ticks < 100000);
    QCOMPARE(leftmost, -labelWidth);
    // Width 50 in a 300 window: it takes 350 ticks from 300 to -50, then one more tick wraps the
    // label to 300, for 351 in all.
    QCOMPARE(ticks, windowWidth + labelWidth + 1);
}

void TestNowPlaying::scrollCatchesUpWithTheClock_data() {
    // The label's place when the clock stopped, and the ticks it missed meanwhile.
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<qint64>("ticks");
    const int window = 300;
    // Each row starts at a position, with a label width, and a number of missed ticks in the 300
    // pixel window.
    QTest::newRow("no tick") << 40 << 100 << qint64(0);
    QTest::newRow("still on the page") << 40 << 100 << qint64(139);
    // From 40 with width 100, it takes 140 ticks to reach -100. After 139 ticks the label sits at
    // -99, and the 141st tick wraps it to 300.
    QTest::newRow("the tick that brings it back") << 40 << 100 << qint64(141);
    // One full round here is 300 + 100 + 1 = 401 ticks. Three rounds return the label to 40, and
    // 17 more take it to 23.
    QTest::newRow("several rounds") << 40 << 100 << qint64(3 * (window + 100 + 1) + 17);
    QTest::newRow("right of the window") << window + 50 << 100 << qint64(60);
    QTest::newRow("already past the left edge") << -500 << 100 << qint64(2);
    QTest::newRow("empty title") << 0 << 0 << qint64(1000);
    QTest::newRow("title wider than the window") << -900 << 1000 << qint64(5000);
}

void TestNowPlaying::scrollCatchesUpWithTheClock() {
    QFETCH(int, left);
    QFETCH(int, labelWidth);
    QFETCH(qint64, ticks);
    const int window = 300;
    // The same place as every one of those ticks made in turn.
    int stepped = left;
    // The reference is the slow path: one scrollLeft call per missed tick, in order.
    for (qint64 t = 0; t < ticks; ++t)
        stepped = scrollLeft(stepped, labelWidth, window);
    // scrollLeftAfter takes the tick count in one call and must agree with stepping, including
    // from starts beyond either edge and for an empty label.
    QCOMPARE(playback::scrollLeftAfter(left, labelWidth, window, ticks), stepped);
}

QTEST_GUILESS_MAIN(TestNowPlaying)
#include "tst_nowplaying.moc"
