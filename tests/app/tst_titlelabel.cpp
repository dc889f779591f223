// The song title on a real X server of its own (Xvfb, started by the test), scrolled one
// pixel per tick across the strip that clips it, as the main page does: a title label on a
// title strip, which on X sends itself to a window of its own. Beside it the same text
// scrolls as a plain label on a plain widget; what the X server shows of the title's strip
// must be what the plain pair draws, column by column, through text, colour and font changes.

#include <QLabel>
#include <QScreen>
#include <QtTest>

#include "app/titlelabel.h"
#include "app/titlestrip.h"
#include "fixtures/xservertest.h"

namespace {

constexpr int kStripWidth = 160;
constexpr int kStripHeight = 20;

struct Strip {
    QWidget* strip;
    QLabel* label;
};

Strip makeStrip(QWidget* strip, QLabel* label, int top, bool opaque) {
    strip->setGeometry(0, top, kStripWidth, kStripHeight);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    for (QWidget* widget : {strip, static_cast<QWidget*>(label)}) {
        QPalette colours = widget->palette();
        colours.setColor(QPalette::Window, QColor(0xe0, 0xe8, 0xf0));
        colours.setColor(QPalette::WindowText, QColor(0x20, 0x10, 0x60));
        widget->setPalette(colours);
        widget->setAutoFillBackground(widget == strip || opaque);
    }
    return {strip, label};
}

QImage onScreen(QWidget* strip) {
    const QPoint origin = strip->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), kStripWidth, kStripHeight)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage drawn(QWidget* strip) {
    return strip->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class TestTitleLabel : public QObject {
    Q_OBJECT
private slots:
    void scrollsAsAPlainLabel_data();
    void scrollsAsAPlainLabel();
    void titleTakesTheClicks();
};

void TestTitleLabel::scrollsAsAPlainLabel_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("opaque");
    QTest::newRow("latin") << QStringLiteral("Artist Name - A Song Title Long Enough To Scroll Away")
                           << QStringLiteral("Next Artist - Another Song") << true;
    QTest::newRow("cyrillic") << QStringLiteral("Исполнитель - Песня, которая не помещается в полосу")
                              << QStringLiteral("Другой - Ещё одна") << true;
    QTest::newRow("right to left") << QStringLiteral("שלום עולם - שיר ארוך מאוד שלא נכנס")
                                   << QStringLiteral("Mixed שלום - Text 123") << true;
    QTest::newRow("empty after text") << QStringLiteral("Short") << QString() << true;
    QTest::newRow("transparent") << QStringLiteral("A label that lets the strip show through it")
                                 << QStringLiteral("Then another one") << false;
}

void TestTitleLabel::scrollsAsAPlainLabel() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, opaque);

    QWidget window;
    window.resize(kStripWidth, 2 * kStripHeight + 10);
    auto* plainStrip = new QWidget(&window);
    auto* titleStrip = new TitleStrip(&window);
    auto* title = new TitleLabel(titleStrip);
    const Strip plain = makeStrip(plainStrip, new QLabel(plainStrip), 0, opaque);
    const Strip shown = makeStrip(titleStrip, title, kStripHeight + 10, opaque);
    titleStrip->setTitle(title);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    bool pictured = false;
    const auto setText = [&](const QString& text) {
        for (const Strip& strip : {plain, shown}) {
            strip.label->setText(text);
            strip.label->adjustSize();
            // From inside the strip out over its left edge, its right end clipped meanwhile.
            strip.label->move(20, 0);
        }
    };
    // Each tick moves both labels one pixel to the left, as the title's scroll clock does.
    const auto scroll = [&](int ticks) {
        for (int tick = 0; tick < ticks; ++tick) {
            for (const Strip& strip : {plain, shown})
                strip.label->move(strip.label->x() - 1, 0);
            QTRY_COMPARE_WITH_TIMEOUT(onScreen(shown.strip), drawn(plain.strip), 5000);
            pictured = pictured || title->pictureCurrent();
        }
    };

    setText(first);
    scroll(50);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(pictured, opaque);
    // Only an opaque title has a picture for the strip to send.
    QCOMPARE(titleStrip->drawsItself(), opaque);

    setText(second);
    scroll(20);
    if (QTest::currentTestFailed())
        return;

    // A theme changes the colours of both, as the main page matches them to the page.
    for (const Strip& strip : {plain, shown}) {
        for (QWidget* widget : {strip.strip, static_cast<QWidget*>(strip.label)}) {
            QPalette colours = widget->palette();
            colours.setColor(QPalette::Window, QColor(0x30, 0x30, 0x38));
            colours.setColor(QPalette::WindowText, QColor(0xf0, 0xc0, 0x10));
            widget->setPalette(colours);
        }
    }
    scroll(10);
    if (QTest::currentTestFailed())
        return;

    for (const Strip& strip : {plain, shown}) {
        QFont font = strip.label->font();
        font.setBold(true);
        strip.label->setFont(font);
        strip.label->adjustSize();
    }
    scroll(10);
    if (QTest::currentTestFailed())
        return;

    // Covered by another window and uncovered, the strip is drawn again.
    {
        QWidget cover;
        cover.setGeometry(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
    }
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(shown.strip), drawn(plain.strip), 5000);
}

// The strip's window is the X server's: a click on it must reach the title, whose click
// copies the song, as it does through the main window's.
void TestTitleLabel::titleTakesTheClicks() {
    QWidget window;
    window.resize(kStripWidth, kStripHeight);
    auto* strip = new TitleStrip(&window);
    auto* title = new TitleLabel(QStringLiteral("Artist - Song"), strip);
    makeStrip(strip, title, 0, true);
    strip->setTitle(title);
    title->adjustSize();
    title->move(30, 0);
    struct Presses : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } presses;
    title->installEventFilter(&presses);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(strip->drawsItself());
    QVERIFY(strip->windowHandle() && strip->windowHandle() != window.windowHandle());

    QTest::mouseClick(strip->windowHandle(), Qt::LeftButton, {}, title->geometry().center());
    QTRY_COMPARE(presses.count, 1);
}

int main(int argc, char* argv[]) {
    return fixtures::execOnXServer<TestTitleLabel>(argc, argv);
}

#include "tst_titlelabel.moc"
