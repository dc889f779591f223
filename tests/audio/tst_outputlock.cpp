// Nothing is allocated or freed while a thread holds the output lock: the output thread
// would wait behind the allocator. The engine's parts that change what the output reads (the
// mix, a stream's encoder list, its heard timeline) run here on an output stand-in whose lock
// marks its holder, with a global operator new and delete that count what happens under it.
// The stand-in renders on the test thread, under the same marked lock, as an output thread.

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "audio/dsp/spectrum.h"
#include "audio/encode/encodertap.h"
#include "audio/mixer.h"
#include "audio/stream.h"
#include "fixtures/mp3tone.h"

namespace {

thread_local bool t_holdingOutput = false;
std::atomic<int> g_underLock{0};

void* allocate(std::size_t size) {
    if (t_holdingOutput) ++g_underLock;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void release(void* p) noexcept {
    if (p && t_holdingOutput) ++g_underLock;
    std::free(p);
}

class MarkedOutput final : public audio::output::Output {
public:
    // What the output has taken is heard this much later.
    static constexpr std::uint64_t kLatency = 2048;

    explicit MarkedOutput(audio::output::RenderSource& source) : m_source(source) {}
    void lock() override {
        m_mutex.lock();
        t_holdingOutput = true;
    }
    void unlock() override {
        t_holdingOutput = false;
        m_mutex.unlock();
    }
    std::uint64_t renderedFrames() const override { return m_rendered; }
    std::uint64_t heardFrames() override { return m_rendered > kLatency ? m_rendered - kLatency : 0; }
    void discardQueued() override {}

    // What the output thread does for `frames` frames.
    void render(std::size_t frames) {
        audio::output::OutputLock lock(*this);
        while (frames > 0) {
            const std::size_t n = std::min(frames, kChunk);
            m_source.render(m_buffer.data(), n, m_rendered);
            m_rendered += n;
            frames -= n;
        }
    }

private:
    static constexpr std::size_t kChunk = 1024;
    audio::output::RenderSource& m_source;
    std::mutex m_mutex;
    std::uint64_t m_rendered = 0;
    std::vector<float> m_buffer = std::vector<float>(kChunk * 2);
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

class OutputLockTest : public QObject {
    Q_OBJECT

private slots:
    void nothingAllocatedUnderTheOutputLock();
};

void OutputLockTest::nothingAllocatedUnderTheOutputLock() {
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.mp3"));
    QVERIFY(!mp3Tone(tone, 440, 3.0).empty());
    audio::Mixer mixer;
    auto out = std::make_shared<MarkedOutput>(mixer);
    mixer.attach(*out);
    // Several streams and encoders: each list grows past its first storage.
    std::vector<std::shared_ptr<audio::Stream>> streams;
    std::string error;
    for (int i = 0; i < 6; ++i) {
        streams.push_back(audio::Stream::openFile(tone.toStdString(), {}, out, {}, &error));
        QVERIFY2(streams.back(), error.c_str());
        mixer.add(streams.back());
    }
    const auto stream = streams[0];
    stream->startDecoding();
    mixer.play(*stream);
    QTRY_VERIFY(stream->bufferedFrames() > 4096);
    out->render(4096);
    QCOMPARE(stream->timeline().takenFrames(), std::uint64_t(4096));

    std::vector<std::shared_ptr<audio::encode::Encoder>> encoders;
    for (int i = 0; i < 6; ++i) {
        encoders.push_back(audio::encode::EncoderTap::launch({"cat"}, &error));
        QVERIFY2(encoders.back(), error.c_str());
        stream->encoders().attach(encoders.back());  // replays the history under the lock
        QTRY_VERIFY(stream->bufferedFrames() > 1024);
        out->render(1024);
    }
    // Each encoder began at the frame being heard: the output's latency behind what it took.
    QCOMPARE(encoders[0]->queuedFrames(), MarkedOutput::kLatency + 6 * 1024);
    QCOMPARE(encoders[5]->queuedFrames(), MarkedOutput::kLatency + 1024);
    std::vector<float> spectrum(audio::dsp::Spectrum::kSize * 2);
    stream->timeline().latestHeard(spectrum.data(), audio::dsp::Spectrum::kSize);
    stream->encoders().detach(encoders[0]);
    // What freeing a stream does.
    audio::encode::EncoderTap::Detached rest;
    std::shared_ptr<audio::Stream> taken;
    {
        audio::output::OutputLock lock(*out);
        stream->playback().playing = false;
        rest = stream->encoders().detachAllLocked();
        taken = mixer.takeLocked(stream);
    }
    rest.finish();
    QCOMPARE(taken, stream);
    QCOMPARE(g_underLock.load(), 0);
    stream->shutdown();
}

QTEST_GUILESS_MAIN(OutputLockTest)
#include "tst_outputlock.moc"
