// The spectrum display's controller: its first and stored settings, the mode click, the
// colour buttons and Config.ini, the frame clock that rests while the display cannot be
// seen, and frames drawn from the engine's FFT of a tone playing on the no-sound output.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "audio/engine.h"
#include "settings/inifile.h"
#include "settings/preferences.h"
#include "sound/spectrumview.h"
#include "fixtures/mp3tone.h"

using namespace sound;

namespace {

constexpr double kToneHz = 1000.0;
// The FFT bin of the tone at 44.1 kHz (1000 * 1024 / 44100 = 23.2), and its column.
constexpr int kToneIndex = 23;
constexpr int kToneColumn = kToneIndex - 5;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestSpectrumView : public QObject {
    Q_OBJECT

private slots:
    void init();

    void firstSettingsThenStored_data();
    void firstSettingsThenStored();
    void clicksSwitchTheMode_data();
    void clicksSwitchTheMode();
    void colourButtonsWriteAtOnce();
    void colourWriteFailureIsReported();
    void clockRestsWhileTheDisplayIsNotSeen();
    void framesShowTheHeardSpectrum();

private:
    QString configPath() const { return m_dir->filePath(QStringLiteral("Config.ini")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSpectrumView::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSpectrumView::firstSettingsThenStored_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("background");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("mode");

    // Without keys: the menu colour (system colour 4) behind black columns, bars.
    QTest::newRow("no keys") << QByteArray("[Main]\nsCheckBox1Checked=1\n") << int(0xFF000004u) << 0
                             << 1;
    QTest::newRow("stored") << QByteArray(
                                   "[Color]\nColor1=255\nColor2=65280\n[Spectrum]\nSpectrum=0\n")
                            << 255 << 65280 << 0;
    QTest::newRow("system colour, unknown mode")
        << QByteArray("[Color]\nColor1=-16777201\nColor2=15780518\n[Spectrum]\nSpectrum=7\n")
        << int(0xFF00000Fu) << 0x00F0CAA6 << 7;
    QTest::newRow("not numbers") << QByteArray(
                                        "[Color]\nColor1=red\nColor2=\n[Spectrum]\nSpectrum=x\n")
                                 << int(0xFF000004u) << 0 << 1;
}

void TestSpectrumView::firstSettingsThenStored() {
    QFETCH(QByteArray, config);
    QFETCH(int, background);
    QFETCH(int, columns);
    QFETCH(int, mode);

    QTimer clock;
    SpectrumView view(&clock, {}, configPath());
    const TSpectrum& painter = view.painter();
    QCOMPARE(painter.frame().size(), QSize(121, 69));
    QCOMPARE(painter.Mode(), 1);
    QCOMPARE(painter.Height(), 68);
    QCOMPARE(painter.Pen(), 0x00F0CAA6);
    QCOMPARE(painter.BackColor(), int(0xFF000015u));
    QCOMPARE(painter.Width(), 2);
    QCOMPARE(painter.Peak(), kWhite);
    QCOMPARE(clock.interval(), 10);

    QFile file(configPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(config);
    file.close();
    const settings::Preferences stored = settings::loadPreferences(settings::IniFile(configPath()));
    view.restore(stored.spectrumBackground, stored.spectrumColumns, stored.spectrumStyle);
    QCOMPARE(painter.BackColor(), background);
    QCOMPARE(painter.Pen(), columns);
    QCOMPARE(painter.Mode(), mode);
    QCOMPARE(painter.Height(), 68);
    QCOMPARE(painter.Width(), 2);

    // Start-up clears the box with the background.
    QSignalSpy frames(&view, &SpectrumView::frameReady);
    view.clear();
    QCOMPARE(frames.size(), 1);
    const QImage shown = frames.at(0).at(0).value<QImage>();
    QCOMPARE(shown.pixel(0, 0), colourOf(background).rgb());
    QCOMPARE(shown.pixel(120, 68), colourOf(background).rgb());
}

void TestSpectrumView::clicksSwitchTheMode_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("once");
    QTest::addColumn<int>("twice");

    QTest::newRow("bars") << 1 << 0 << 1;
    QTest::newRow("lines") << 0 << 1 << 0;
    // Only 2 wraps: a stored 2 or more never comes back to a drawing mode.
    QTest::newRow("stored 2") << 2 << 3 << 4;
    QTest::newRow("stored -1") << -1 << 0 << 1;
    QTest::newRow("top of the range") << 2147483647 << -2147483647 - 1 << -2147483647;
}

void TestSpectrumView::clicksSwitchTheMode() {
    QFETCH(int, start);
    QFETCH(int, once);
    QFETCH(int, twice);

    QTimer clock;
    SpectrumView view(&clock, {}, configPath());
    view.painter().setMode(start);
    view.PaintBox1Click();
    QCOMPARE(view.painter().Mode(), once);
    view.PaintBox1Click();
    QCOMPARE(view.painter().Mode(), twice);
    // The mode is kept for the exit's writing only.
    QVERIFY(!QFile::exists(configPath()));
}

void TestSpectrumView::colourButtonsWriteAtOnce() {
    QTimer clock;
    SpectrumView view(&clock, {}, configPath());
    QList<QColor> opened;
    std::optional<QColor> answer;
    view.setColourDialog([&](const QColor& initial) {
        opened << initial;
        return answer;
    });
    const settings::IniFile ini(configPath());
    const auto stored = [&](const char* key) {
        return ini.readString(QStringLiteral("Color"), QString::fromLatin1(key),
                              QStringLiteral("none"));
    };

    // "Фон": the background, written as Color1 before anything else happens.
    answer = QColor(255, 0, 0);
    view.sButton7Click();
    QCOMPARE(view.painter().BackColor(), 0x000000FF);
    QCOMPARE(stored("Color1"), QStringLiteral("255"));
    QCOMPARE(stored("Color2"), QStringLiteral("none"));

    // "Пики": the columns (not the peak lines), written as Color2.
    answer = QColor(0x10, 0x20, 0x30);
    view.sButton8Click();
    QCOMPARE(view.painter().Pen(), 0x00302010);
    QCOMPARE(view.painter().Peak(), kWhite);
    QCOMPARE(stored("Color2"), QString::number(0x00302010));
    QCOMPARE(stored("Color1"), QStringLiteral("255"));

    // Cancelling changes neither the display nor the file.
    const QByteArray before = readAll(configPath());
    answer.reset();
    view.sButton7Click();
    view.sButton8Click();
    QCOMPARE(view.painter().BackColor(), 0x000000FF);
    QCOMPARE(view.painter().Pen(), 0x00302010);
    QCOMPARE(readAll(configPath()), before);

    // One dialog for both buttons: it opens on the colour last chosen through either, black
    // the first time; a cancel does not change it.
    QCOMPARE(opened, (QList<QColor>{Qt::black, QColor(255, 0, 0), QColor(0x10, 0x20, 0x30),
                                    QColor(0x10, 0x20, 0x30)}));

    // The new background shows on the next frame.
    QSignalSpy frames(&view, &SpectrumView::frameReady);
    view.setShown(true);
    view.Timer3Timer();
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.at(0).at(0).value<QImage>().pixel(60, 10), QColor(255, 0, 0).rgb());
}

void TestSpectrumView::colourWriteFailureIsReported() {
    const QString path = m_dir->filePath(QStringLiteral("missing/Config.ini"));
    QTimer clock;
    SpectrumView view(&clock, {}, path);
    view.setColourDialog([](const QColor&) { return std::optional<QColor>(Qt::blue); });
    QSignalSpy failed(&view, &SpectrumView::writeFailed);
    view.sButton8Click();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Unable to write to ") + path);
}

void TestSpectrumView::clockRestsWhileTheDisplayIsNotSeen() {
    QTimer clock;
    int asked = 0;
    SpectrumView view(
        &clock,
        [&] {
            ++asked;
            return audio::Handle(0);
        },
        configPath());
    QSignalSpy frames(&view, &SpectrumView::frameReady);

    // Enabled from the start, but the window has not been shown yet.
    QVERIFY(view.clockEnabled());
    QVERIFY(!clock.isActive());
    view.setShown(true);
    QVERIFY(clock.isActive());
    QVERIFY(frames.wait(1000));

    // Minimised or hidden in the tray: the clock stops, nothing is read or drawn.
    view.setShown(false);
    QVERIFY(!clock.isActive());
    const int framesBefore = frames.size();
    const int askedBefore = asked;
    QTest::qWait(200);
    // The window's own code may start the timer; its first tick stops it again unseen.
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(!clock.isActive(), 1000);
    QCOMPARE(frames.size(), framesBefore);
    QCOMPARE(asked, askedBefore);

    // Shown again: frames go on, one per tick, with nothing made up for the time away.
    view.setShown(true);
    QVERIFY(clock.isActive());
    QCOMPARE(frames.size(), framesBefore);
    QVERIFY(frames.wait(1000));

    // A timed stop disables the clock whatever the window does; playback enables it.
    view.setClockEnabled(false);
    QVERIFY(!clock.isActive());
    view.setShown(true);
    QVERIFY(!clock.isActive());
    view.setClockEnabled(true);
    QVERIFY(clock.isActive());

    clock.stop();
    frames.clear();
    asked = 0;
    for (int tick = 0; tick < 3; ++tick) view.Timer3Timer();
    QCOMPARE(frames.size(), 3);
    QCOMPARE(asked, 3);
}

void TestSpectrumView::framesShowTheHeardSpectrum() {
    const QString tone = m_dir->filePath(QStringLiteral("tone.mp3"));
    QVERIFY(!mp3Tone(tone, kToneHz, 20.0).empty());
    QVERIFY(audio::init(audio::kNoSoundDevice));
    audio::Handle stream = audio::streamCreateFile(tone.toStdString());
    QVERIFY(stream != 0);
    QVERIFY(audio::channelPlay(stream, false));

    QTimer clock;
    SpectrumView view(
        &clock, [&] { return stream; }, configPath());
    view.setShown(true);

    // The tone's column rises above all others once the tone is heard.
    const auto toneIsTheHighest = [&] {
        const TSpectrum& p = view.painter();
        for (int column = 0; column < TSpectrum::kColumns; ++column) {
            if (column != kToneColumn && p.top(column) >= p.top(kToneColumn)) return false;
        }
        return p.top(kToneColumn) >= 10;
    };
    QTRY_VERIFY_WITH_TIMEOUT(toneIsTheHighest(), 5000);
    const TFFTData& data = view.data();
    QCOMPARE(std::max_element(data.begin() + 5, data.end()) - data.begin(), kToneIndex);
    // Columns far from the tone stay low.
    QVERIFY(view.painter().top(100) <= 2);

    // The stream is gone: the engine's call fails and the block keeps what it held.
    audio::streamFree(stream);
    clock.stop();
    const TFFTData held = view.data();
    view.Timer3Timer();
    QVERIFY(view.data() == held);
    stream = 0;
    view.Timer3Timer();
    QVERIFY(view.data() == held);
    audio::release();
}

QTEST_MAIN(TestSpectrumView)
#include "tst_spectrumview.moc"
