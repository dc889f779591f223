#include "playback/tuner.h"

#include <QCoreApplication>
#include <QPointer>

namespace playback {
namespace {

// The plug-in step is kept for the engine's sake; AAC decoding is built in.
constexpr const char* kAacPlugin = "aac";
constexpr int kOutputRate = 44100;
// The status flag the player has always passed; the engine accepts it and ignores it.
constexpr std::uint32_t kCreateFlags = audio::kStreamStatus;
constexpr int kEqualizerPriority = 1;

}  // namespace

Tuner::Tuner(QObject* parent) : QObject(parent) {}

Tuner::~Tuner() {
    if (m_proxyOn) audio::setConfigPtr(audio::Option::Proxy, nullptr);
    audio::streamFree(m_stream);
}

QStringList Tuner::outputDevices() {
    QStringList names;
    audio::DeviceInfo info;
    for (int device = 1; audio::getDeviceInfo(device, &info); ++device)
        names.append(QString::fromStdString(info.name));
    return names;
}

void Tuner::setNetworkPreBuffer() {
    audio::setConfig(audio::Option::NetPreBuffer, 0);
}

void Tuner::loadAacPlugin() {
    audio::pluginLoad(kAacPlugin);
}

void Tuner::setPlaylistProcessing() {
    audio::setConfig(audio::Option::NetPlaylist, 1);
}

bool Tuner::initOutput(int device) {
    return audio::init(device, kOutputRate);
}

void Tuner::releaseEngine() {
    audio::release();
}

bool Tuner::chooseDevice(int device) {
    audio::encodeStop(m_stream);
    audio::stop();
    stopAndFree();
    audio::release();
    loadAacPlugin();
    return initOutput(device);
}

void Tuner::shutDown() {
    audio::encodeStop(m_stream);
    audio::stop();
    stopAndFree();
    audio::release();
}

void Tuner::copyProxy(const QString& text) {
    const int next = 1 - m_proxyCurrent;
    m_proxy[next].assign(text);
    m_proxyCurrent = next;
    if (m_proxyOn) audio::setConfigPtr(audio::Option::Proxy, m_proxy[next].data());
}

void Tuner::switchProxy(bool on) {
    audio::setConfigPtr(audio::Option::Proxy, on ? m_proxy[m_proxyCurrent].data() : nullptr);
    m_proxyOn = on;
}

void Tuner::chooseBuffer(int entry) {
    stopAndFree();
    if (entry == 0)
        audio::setConfig(audio::Option::NetPreBuffer, 0);
    else if (entry > 0 && entry < kBufferMenuEntries)
        audio::setConfig(audio::Option::PlaybackBuffer, entry * 1000);
}

void Tuner::endRecording() {
    audio::encodeStop(m_stream);
}

void Tuner::stopAndFree() {
    audio::channelStop(m_stream);
    audio::streamFree(m_stream);
    // A freed handle already fails every call; forgetting it keeps that true by construction.
    m_stream = 0;
    m_bands.fill(0);
}

audio::Handle Tuner::openUrl(const QString& address) {
    audio::setConfigPtr(audio::Option::UserAgent, kUserAgent);
    return audio::streamCreateUrl(address.toStdString(), 0, kCreateFlags);
}

void Tuner::adopt(audio::Handle stream, const SoundSettings& sound) {
    m_stream = stream;
    audio::channelSetAttribute(m_stream, audio::Attribute::Volume, volumeLevel(sound.volume));
    audio::channelSetAttribute(m_stream, audio::Attribute::Pan, panLevel(sound.balance));
    applyEqualizer(sound);
}

audio::Handle Tuner::createStream(const QString& address, const SoundSettings& sound) {
    adopt(openUrl(address), sound);
    return m_stream;
}

void Tuner::applyEqualizer(const SoundSettings& sound) {
    // All ten effects exist before any is set, so they run in band order.
    for (audio::Handle& fx : m_bands)
        fx = audio::channelSetFx(m_stream, audio::FxType::ParamEq, kEqualizerPriority);
    for (int band = 0; band < kBandCount; ++band) {
        const audio::ParamEq params{kBandCentres[band], kBandWidthSemitones,
                                    bandGain(sound.bands[band])};
        audio::fxSetParameters(m_bands[band], params);
    }
}

bool Tuner::play(bool restart) {
    return audio::channelPlay(m_stream, restart);
}

bool Tuner::stop() {
    return audio::channelStop(m_stream);
}

TitleRead Tuner::refreshTitle() const {
    return readTitle(audio::channelGetTags(m_stream, audio::TagType::Meta));
}

void Tuner::attachSongChange() {
    // The engine calls back on a thread of its own, when the new block is heard; the tags
    // read there are that block. The work goes to the GUI thread by a queued call on the
    // application object, which outlives every tuner; the guard is only read there, so a
    // tuner deleted meanwhile simply gets no signal.
    const QPointer<Tuner> self(this);
    audio::channelSetSync(
        m_stream, audio::SyncType::Meta, 0,
        [self](audio::Handle, audio::Handle channel, std::uint32_t, void*) {
            const TitleRead title = readTitle(audio::channelGetTags(channel, audio::TagType::Meta));
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, channel, title] {
                    if (self) emit self->songChanged(channel, title);
                },
                Qt::QueuedConnection);
        });
}

TitleRead Tuner::openStream(const QString& address, const SoundSettings& sound, bool restart) {
    stopAndFree();
    createStream(address, sound);
    play(restart);
    const TitleRead title = refreshTitle();
    attachSongChange();
    return title;
}

TitleRead Tuner::startStream(const QString& address, const SoundSettings& sound) {
    return openStream(address, sound, false);
}

bool Tuner::isAlive() {
    stop();
    return play(true);
}

TitleRead Tuner::reconnect(const QString& address, const SoundSettings& sound) {
    return openStream(address, sound, true);
}

void Tuner::setVolume(int position, bool muted) {
    audio::channelSetAttribute(m_stream, audio::Attribute::Volume, muted ? 0.f : volumeLevel(position));
}

void Tuner::silence() {
    audio::channelSetAttribute(m_stream, audio::Attribute::Volume, 0.f);
}

void Tuner::setBalance(int position) {
    audio::channelSetAttribute(m_stream, audio::Attribute::Pan, panLevel(position));
}

void Tuner::setBand(int band, int position) {
    if (band < 0 || band >= kBandCount) return;
    audio::ParamEq params;
    if (!audio::fxGetParameters(m_bands[band], &params)) return;
    params.gain = bandGain(position);
    audio::fxSetParameters(m_bands[band], params);
}

}  // namespace playback
