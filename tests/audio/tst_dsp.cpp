// The engine's parts that need no server: equalizer band, spectrum, WAV header, sample ring
// and handle table.

#include <QTest>

#include <cmath>
#include <cstring>
#include <numbers>
#include <set>

#include "audio/dsp/effectchain.h"
#include "audio/dsp/peakingeq.h"
#include "audio/dsp/spectrum.h"
#include "audio/encode/wavheader.h"
#include "audio/handletable.h"
#include "audio/spscring.h"

namespace {

// Every signal below is generated and filtered at this rate, so counts convert with it: 44100
// frames is one second, and bins of a 1024-frame window lie 44100 / 1024 ≈ 43.07 Hz apart.
constexpr double kRate = 44100.0;

// Builds interleaved stereo, left then right for each frame, so the vector holds 2 × frames
// floats; a negative rightHz gives the right channel the left's frequency, and 0 leaves it silent
// since sin(0) is 0.
std::vector<float> sine(double hz, double amplitude, std::size_t frames, double rightHz = -1) {
    if (rightHz < 0) rightHz = hz;
    std::vector<float> v(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        v[2 * i] = float(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / kRate));
        v[2 * i + 1] = float(amplitude * std::sin(2 * std::numbers::pi * rightHz * double(i) / kRate));
    }
    return v;
}

// Mean power of one channel from fromFrame to the end, in dB: a sine of amplitude 0.1 has mean
// square 0.005, about -23 dB. The tests only subtract two readings, which gives a gain. fromFrame
// must be below the frame count, or n stays 0.
double rmsDb(const std::vector<float>& v, std::size_t fromFrame, int channel) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = fromFrame; i < v.size() / 2; ++i, ++n) sum += double(v[2 * i + channel]) * v[2 * i + channel];
    return 10 * std::log10(sum / double(n));
}

// Reads four bytes as a little-endian unsigned value, the byte order of WAV fields: 44 AC 00 00
// gives 44100.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

}  // namespace

// Qt Test runs the slots in declaration order; a slot with a _data partner runs once for each row
// its table adds, fetching the columns by name.
class DspTest : public QObject {
    Q_OBJECT

private slots:
    void peakingBandGain_data();
    void peakingBandGain();
    void peakingRejectsNonsense_data();
    void peakingRejectsNonsense();
    void chainRunsBandsInOrderAndKeepsParameters();
    void spectrumPeaksAtTheToneBin_data();
    void spectrumPeaksAtTheToneBin();
    void spectrumMixesChannels();
    void wavHeaderDescribesPcm();
    void ringWrapsAndStopsWhenFull();
    void handlesDieWithTheirObject();
    void freedHandleIsNotReusedSoon();
};

void DspTest::peakingBandGain_data() {
    QTest::addColumn<double>("centre");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("probe");     // frequency measured
    QTest::addColumn<double>("expected");  // dB change there
    QTest::addColumn<double>("tolerance");
    QTest::newRow("+15 at centre") << 1000.0 << 12.0 << 15.0 << 1000.0 << 15.0 << 0.1;
    QTest::newRow("-15 at centre") << 1000.0 << 12.0 << -15.0 << 1000.0 << -15.0 << 0.1;
    QTest::newRow("+6 low band at centre") << 31.0 << 12.0 << 6.0 << 31.0 << 6.0 << 0.1;
    QTest::newRow("+12 high band at centre") << 16000.0 << 12.0 << 12.0 << 16000.0 << 12.0 << 0.2;
    // A 5000 Hz probe lies far outside a band centred at 100 Hz, so the band must leave it within
    // 0.2 dB of unchanged.
    QTest::newRow("far from the band") << 100.0 << 6.0 << 15.0 << 5000.0 << 0.0 << 0.2;
    QTest::newRow("clamped to 15") << 1000.0 << 12.0 << 40.0 << 1000.0 << 15.0 << 0.1;
    QTest::newRow("0 dB passes through") << 1000.0 << 12.0 << 0.0 << 1000.0 << 0.0 << 0.001;
}

void DspTest::peakingBandGain() {
    QFETCH(double, centre);
    QFETCH(double, width);
    QFETCH(double, gain);
    QFETCH(double, probe);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    audio::dsp::BiquadCoefficients c;
    // Success comes back as the return value and the coefficients only through the pointer;
    // invalid input must return false instead.
    QVERIFY(audio::dsp::peakingCoefficients(kRate, centre, width, gain, &c));
    audio::dsp::PeakingEq eq;
    eq.setCoefficients(c);
    // Two seconds at kRate; both readings start at frames / 2 = 44100, so the filter's start-up is
    // left out of each.
    const std::size_t frames = 88200;
    auto signal = sine(probe, 0.1, frames);
    const double before = rmsDb(signal, frames / 2, 0);
    eq.process(signal.data(), frames);
    // The second half: the filter has settled.
    const double after = rmsDb(signal, frames / 2, 0);
    QVERIFY2(std::fabs(after - before - expected) < tolerance,
             qPrintable(QString::number(after - before)));
    // The right channel carries the same tone and must end within 0.01 dB of the left, so process
    // filters both interleaved channels alike.
    QVERIFY(std::fabs(rmsDb(signal, frames / 2, 1) - after) < 0.01);
}

void DspTest::peakingRejectsNonsense_data() {
    QTest::addColumn<double>("centre");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("gain");
    QTest::newRow("zero centre") << 0.0 << 12.0 << 3.0;
    // 30000 Hz is above the 22050 Hz Nyquist limit of kRate.
    QTest::newRow("above Nyquist") << 30000.0 << 12.0 << 3.0;
    QTest::newRow("zero width") << 1000.0 << 0.0 << 3.0;
    QTest::newRow("negative width") << 1000.0 << -3.0 << 3.0;
    // std::nan("") gives a quiet NaN; HUGE_VAL below is positive infinity for double.
    QTest::newRow("NaN gain") << 1000.0 << 12.0 << std::nan("");
    QTest::newRow("infinite centre") << HUGE_VAL << 12.0 << 3.0;
}

void DspTest::peakingRejectsNonsense() {
    QFETCH(double, centre);
    QFETCH(double, width);
    QFETCH(double, gain);
    audio::dsp::BiquadCoefficients c;
    QVERIFY(!audio::dsp::peakingCoefficients(kRate, centre, width, gain, &c));
    // The chain must refuse the same values once they are narrowed to float; NaN, infinity, 0, -3
    // and 30000 all keep their meaning in that conversion.
    audio::dsp::EffectChain chain(kRate);
    const int band = chain.addBand();
    QVERIFY(!chain.setParameters(band, {float(centre), float(width), float(gain)}));
}

void DspTest::chainRunsBandsInOrderAndKeepsParameters() {
    audio::dsp::EffectChain chain(kRate);
    const int a = chain.addBand();
    const int b = chain.addBand();
    QVERIFY(chain.setParameters(a, {1000.f, 12.f, 9.f}));
    QVERIFY(chain.setParameters(b, {1000.f, 12.f, 6.f}));
    // Only two bands were added here, and number 7 must be refused.
    QVERIFY(!chain.setParameters(7, {1000.f, 12.f, 6.f}));
    audio::dsp::EqParameters p;
    // Band a must read back its own gain of 9, not band b's 6 set afterwards.
    QVERIFY(chain.parameters(a, &p));
    QCOMPARE(p.gain, 9.f);
    QCOMPARE(p.center, 1000.f);
    // Two bands on one frequency add up.
    const std::size_t frames = 44100;
    auto signal = sine(1000, 0.05, frames);
    const double before = rmsDb(signal, frames / 2, 0);
    chain.process(signal.data(), frames);
    // Gains in dB add for bands run one after the other: 9 + 6 = 15 dB, read over the last half
    // second; the 0.05 tone peaks near 0.05 × 10^(15/20) ≈ 0.28.
    QVERIFY(std::fabs(rmsDb(signal, frames / 2, 0) - before - 15.0) < 0.1);
}

void DspTest::spectrumPeaksAtTheToneBin_data() {
    QTest::addColumn<int>("bin");
    QTest::newRow("bin 1") << 1;
    QTest::newRow("bin 23") << 23;
    QTest::newRow("bin 300") << 300;
    QTest::newRow("bin 510") << 510;
}

void DspTest::spectrumPeaksAtTheToneBin() {
    QFETCH(int, bin);
    audio::dsp::Spectrum spectrum;
    QVERIFY(spectrum.valid());
    // A frequency of bin × 44100 / 1024 fits exactly bin whole cycles into the 1024 frames, so the
    // tone sits on that bin: bin 23 is about 990.5 Hz.
    const auto signal = sine(bin * kRate / 1024, 1.0, 1024);
    // The test gives compute 1024 stereo frames and room for 512 bin values.
    std::vector<float> out(512);
    spectrum.compute(signal.data(), out.data());
    QVERIFY2(std::fabs(out[std::size_t(bin)] - 0.5f) < 0.001f, qPrintable(QString::number(out[std::size_t(bin)])));
    // Hann leaks into the neighbours by half, nowhere further.
    QVERIFY(std::fabs(out[std::size_t(bin + 1)] - 0.25f) < 0.001f);
    // Every bin more than one away from the tone must stay below 1e-3; with bin 510, bin + 1 = 511
    // is still inside the 512 outputs.
    for (int k = 0; k < 512; ++k)
        if (std::abs(k - bin) > 1) QVERIFY2(out[std::size_t(k)] < 1e-3f, qPrintable(QString::number(k)));
}

void DspTest::spectrumMixesChannels() {
    audio::dsp::Spectrum spectrum;
    std::vector<float> out(512);
    // A tone on the left only, and opposite phases that cancel in the mix.
    auto left = sine(100 * kRate / 1024, 1.0, 1024, 0);
    for (std::size_t i = 0; i < 1024; ++i) left[2 * i + 1] = 0;
    spectrum.compute(left.data(), out.data());
    // 0.25 is half the 0.5 a tone on both channels gives, so the mix averages left and right.
    QVERIFY(std::fabs(out[100] - 0.25f) < 0.001f);
    auto opposite = sine(40 * kRate / 1024, 1.0, 1024);
    // The right channel is the negated left, so the two sum to zero at every frame and bin 40 must
    // read almost nothing.
    for (std::size_t i = 0; i < 1024; ++i) opposite[2 * i + 1] = -opposite[2 * i];
    spectrum.compute(opposite.data(), out.data());
    QVERIFY(out[40] < 1e-5f);
}

// Checks the 44-byte PCM header field by field: 16-byte fmt chunk, format 1, 2 channels, 44100 Hz,
// byte rate 44100 × 2 channels × 2 bytes = 176400, block align 4, 16 bits, then the data chunk.
void DspTest::wavHeaderDescribesPcm() {
    const auto h = audio::encode::wavHeader(44100, 2, 16);
    QCOMPARE(std::memcmp(h.data(), "RIFF", 4), 0);
    QCOMPARE(std::memcmp(h.data() + 8, "WAVEfmt ", 8), 0);
    QCOMPARE(le32(h.data() + 16), 16u);
    QCOMPARE(h[20] | h[21] << 8, 1);  // PCM
    QCOMPARE(h[22] | h[23] << 8, 2);
    QCOMPARE(le32(h.data() + 24), 44100u);
    QCOMPARE(le32(h.data() + 28), 44100u * 4);
    QCOMPARE(h[32] | h[33] << 8, 4);
    QCOMPARE(h[34] | h[35] << 8, 16);
    QCOMPARE(std::memcmp(h.data() + 36, "data", 4), 0);
    // Unknown length: the largest sizes, consistent with each other.
    QCOMPARE(le32(h.data() + 4), 0xFFFFFFFFu);
    // The RIFF size counts the 36 header bytes after its own field plus the data, so with it at
    // 0xFFFFFFFF the data size is 0xFFFFFFFF - 36.
    QCOMPARE(le32(h.data() + 40), 0xFFFFFFFFu - 36);
}

void DspTest::ringWrapsAndStopsWhenFull() {
    // The numbers below trace as frames of two floats with room for five frames: write(in, 3)
    // stores floats 0 to 5.
    audio::SpscRing<float> ring(5, 2);
    std::vector<float> in(16), out(16);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = float(i);
    QCOMPARE(ring.write(in.data(), 3), std::size_t(3));
    // Reading 2 frames takes floats 0 to 3 and leaves frame (4, 5) stored.
    QCOMPARE(ring.read(out.data(), 2), std::size_t(2));
    // Crosses the end of the storage, and refuses what does not fit.
    QCOMPARE(ring.write(in.data() + 6, 6), std::size_t(4));
    QCOMPARE(ring.writable(), std::size_t(0));
    // Asking for 8 returns the 5 held frames, the 10 floats in expected.
    QCOMPARE(ring.read(out.data(), 8), std::size_t(5));
    const std::vector<float> expected{4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    QCOMPARE(std::vector<float>(out.begin(), out.begin() + 10), expected);
    // Both counters total frames over the ring's life: 3 + 4 written, 2 + 5 read.
    QCOMPARE(ring.read(), std::uint64_t(7));
    QCOMPARE(ring.written(), std::uint64_t(7));
    QCOMPARE(ring.read(out.data(), 1), std::size_t(0));
}

void DspTest::handlesDieWithTheirObject() {
    audio::HandleTable table;
    auto object = std::make_shared<int>(5);
    // add must not return 0, and a lookup of 0 must fail.
    const std::uint32_t h = table.add(audio::HandleKind::Stream, object);
    QVERIFY(h != 0);
    QCOMPARE(table.get<int>(h, audio::HandleKind::Stream), object);
    QVERIFY(!table.find(h, audio::HandleKind::Fx));  // another kind
    QVERIFY(!table.find(0, audio::HandleKind::Stream));
    QVERIFY(!table.find(h ^ 0x10000, audio::HandleKind::Stream));  // another generation
    // remove hands back the stored object as shared_ptr<void>; a second remove of the same handle
    // yields an empty pointer.
    QCOMPARE(table.remove(h, audio::HandleKind::Stream), std::static_pointer_cast<void>(object));
    QVERIFY(!table.find(h, audio::HandleKind::Stream));
    QVERIFY(!table.remove(h, audio::HandleKind::Stream));
    QVERIFY(table.handles(audio::HandleKind::Stream).empty());
}

void DspTest::freedHandleIsNotReusedSoon() {
    audio::HandleTable table;
    std::set<std::uint32_t> seen;
    std::uint32_t previous = 0;
    // A player that frees its stream and makes a new one, over and over.
    for (int i = 0; i < 100000; ++i) {
        const std::uint32_t h = table.add(audio::HandleKind::Stream, std::make_shared<int>(i));
        QVERIFY(h != 0);
        // Only the first 60000 handles must be distinct; later values may repeat. Each pass
        // removes its handle, so the table holds one entry at most.
        if (i < 60000) QVERIFY2(seen.insert(h).second, "a handle value came back");
        // The handle freed in the previous pass must stay dead although a new Stream handle now
        // exists.
        if (previous) QVERIFY(!table.find(previous, audio::HandleKind::Stream));
        table.remove(h, audio::HandleKind::Stream);
        previous = h;
    }
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(DspTest)
#include "tst_dsp.moc"
