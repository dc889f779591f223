// The chat's signals, heard: a real chat server on loopback, the audio engine on a private
// PulseAudio daemon's null sink, and a recorder of what that sink plays.

#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/engine.h"
#include "chat/form4.h"
#include "chatserver.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "fixtures/toneanalysis.h"

namespace {

// The tones of resources/Sounds: 1.wav joined/left, 2.wav public, 3.wav private.
constexpr double kJoinHz = 880;
constexpr double kPublicHz = 660;
constexpr double kPrivateHz = 1320;
constexpr double kLongestSoundMs = 260;

struct Heard {
    double hz = 0;
    double levelDb = fixtures::kSilenceDb;
    float peak = 0;
    double soundingMs = 0;  // from the first to the last loud sample
};

Heard analyse(const std::vector<float>& samples) {
    Heard h;
    h.hz = fixtures::dominantFrequency(samples, -1);
    h.levelDb = fixtures::levelDb(samples, -1);
    for (float s : samples) h.peak = std::max(h.peak, std::abs(s));
    constexpr float kLoud = 0.02f;
    const auto first = fixtures::firstSoundFrame(samples, kLoud);
    if (first) {
        std::size_t last = *first;
        for (std::size_t frame = *first; frame * 2 + 1 < samples.size(); ++frame)
            if (std::abs(samples[frame * 2]) > kLoud || std::abs(samples[frame * 2 + 1]) > kLoud)
                last = frame;
        h.soundingMs = double(last - *first) * 1000.0 / fixtures::kSampleRate;
    }
    return h;
}

}  // namespace

class TestChatSounds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void signalsAreHeard_data();
    void signalsAreHeard();

private:
    fixtures::PulseServer m_pulse;
    ChatServer m_server;
    std::unique_ptr<TForm4> m_form;
    bool m_inOut = false;
    bool m_public = false;
    bool m_private = false;
};

void TestChatSounds::initTestCase() {
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    QVERIFY(audio::init(audio::kDefaultDevice));
    QVERIFY(m_server.start());
    m_form = std::make_unique<TForm4>();
    chat::ChatOptions options;
    options.nickname = [] { return QStringLiteral("listener"); };
    options.signalInOut = [this] { return m_inOut; };
    options.signalPublic = [this] { return m_public; };
    options.signalPrivate = [this] { return m_private; };
    options.host = [] { return QStringLiteral("127.0.0.1"); };
    options.port = [this] { return QString::number(m_server.port()); };
    m_form->setOptions(std::move(options));
    m_form->sButton2->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_server.names().size(), 1, 15000);
    // Past the window's pauses, so the signals below are handled as they arrive.
    QTest::qWait(3500);
}

void TestChatSounds::cleanupTestCase() {
    m_form.reset();
    audio::release();
}

void TestChatSounds::signalsAreHeard_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("inOut");
    QTest::addColumn<bool>("isPublic");
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<double>("hz");  // 0: nothing is heard

    QTest::newRow("public message")
        << QByteArray("#M(a)1;hi") << false << true << false << kPublicHz;
    QTest::newRow("public message, signal off")
        << QByteArray("#M(a)1;hi") << true << false << true << 0.0;
    // Five names start the sound five times; each start cuts the one before, so one sound
    // is heard, not five on top of each other.
    QTest::newRow("user list of five")
        << QByteArray("#U(a)1;(b)2;(c)3;(d)4;(e)5;") << true << false << false << kJoinHz;
    QTest::newRow("private between others, not shown but heard")
        << QByteArray("#P(a)1;(b)2;psst") << false << false << true << kPrivateHz;
    QTest::newRow("unknown message") << QByteArray("#Xa;b") << true << true << true << 0.0;
}

void TestChatSounds::signalsAreHeard() {
    QFETCH(QByteArray, message);
    QFETCH(bool, inOut);
    QFETCH(bool, isPublic);
    QFETCH(bool, isPrivate);
    QFETCH(double, hz);
    m_inOut = inOut;
    m_public = isPublic;
    m_private = isPrivate;

    fixtures::SinkRecorder recorder;
    QVERIFY2(recorder.start(m_pulse), qPrintable(recorder.lastError()));
    m_server.sendToAll(message);
    QTest::qWait(1000);
    const Heard heard = analyse(recorder.stop());

    if (hz == 0) {
        QVERIFY2(heard.levelDb < -60, qPrintable(QString::number(heard.levelDb)));
        return;
    }
    QVERIFY2(std::abs(heard.hz - hz) < 10, qPrintable(QString::number(heard.hz)));
    QVERIFY2(heard.peak < 0.7f, qPrintable(QString::number(heard.peak)));
    // One sound's length, plus what the output had already buffered of a sound that was cut;
    // five sounds one after the other would last about 900 ms.
    QVERIFY2(heard.soundingMs > 50 && heard.soundingMs < 2 * kLongestSoundMs,
             qPrintable(QString::number(heard.soundingMs)));
}

QTEST_MAIN(TestChatSounds)
#include "tst_chatsounds.moc"
