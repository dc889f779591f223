// The player's sequences. Each start of playback frees the old stream, opens the new one on a
// worker thread and finishes in opened(), which does what the asking sequence does after the
// creation, in its order. Everything here runs on the GUI thread.

#include "playback/player.h"

#include <QCoreApplication>

#include "playback/opener.h"
#include "playback/tuner.h"

namespace playback {

Player::Player(QObject* parent)
    : QObject(parent),
      m_tuner(new Tuner(this)),
      m_opener(new Opener([this](quint64 ticket, audio::Handle stream) { opened(ticket, stream); }, this)) {
    connect(m_tuner, &Tuner::songChanged, this, [this](audio::Handle stream, const TitleRead& title) {
        // A block heard on a stream freed meanwhile describes nothing that plays now.
        if (stream != 0 && stream == m_state.stream)
            emit songHeard(title);
    });
}

Player::~Player() {
    // The opener goes first: a stream that arrives while it closes is freed by it, not
    // handed to a player that is going away.
    delete m_opener;
    m_opener = nullptr;
}

void Player::update(const auto& change) {
    PlayState next = m_state;
    change(next);
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged(m_state);
}

void Player::changeSelection(const auto& change) {
    Selection next = m_selection;
    change(next);
    if (next == m_selection)
        return;
    m_selection = next;
    emit selectionChanged(m_selection);
}

// --- Choice without tuning -------------------------------------------------------------------

namespace {

void chooseChannelIn(Selection& s, int masterIndex) {
    const bool inCatalog = masterIndex >= 0 && masterIndex < stations::kChannelCount;
    s.channel = inCatalog ? masterIndex : -1;
    if (inCatalog)
        s.channelText = QString::fromUtf8(stations::catalog()[std::size_t(masterIndex)].name);
}

}  // namespace

void Player::setChannel(int masterIndex) {
    changeSelection([masterIndex](Selection& s) { chooseChannelIn(s, masterIndex); });
}

void Player::setServer(int serverIndex) {
    changeSelection([serverIndex](Selection& s) { s.server = serverIndex; });
}

void Player::setQuality(stations::Quality quality) {
    changeSelection([quality](Selection& s) { s.quality = quality; });
}

void Player::setSelection(int masterIndex, int serverIndex, stations::Quality quality) {
    changeSelection([=](Selection& s) {
        chooseChannelIn(s, masterIndex);
        s.server = serverIndex;
        s.quality = quality;
    });
}

void Player::takeStationName() {
    update([this](PlayState& s) { s.stationName = m_selection.channelText; });
}

void Player::buildAddress(stations::Quality quality) {
    const stations::AddressTexts texts = stations::composeAddress(
        m_hosts, m_selection.server, m_selection.channel, quality, {m_state.prefix, m_state.address});
    update([&texts](PlayState& s) {
        s.prefix = texts.prefix;
        s.address = texts.address;
    });
}

void Player::composeAddress() {
    buildAddress(m_selection.quality);
}

// --- Steps the sequences share -----------------------------------------------------------------

void Player::endRecording() {
    m_tuner->endRecording();
    update([](PlayState& s) { s.recording = false; });
}

void Player::setRecording(bool recording) {
    update([recording](PlayState& s) { s.recording = recording; });
}

void Player::prepareStart(bool takeStationName) {
    endRecording();
    update([this, takeStationName](PlayState& s) {
        if (takeStationName)
            s.stationName = m_selection.channelText;
        s.muted = false;
    });
    m_tuner->copyProxy(m_proxyText);
}

void Player::cancelOpening() {
    m_wanted = 0;
    update([](PlayState& s) { s.opening = false; });
}

void Player::stopAndFree() {
    cancelOpening();
    m_tuner->stopAndFree();
    update([](PlayState& s) { s.stream = 0; });
}

void Player::open(Then then) {
    stopAndFree();
    m_then = then;
    const QString address = m_state.address;
    m_wanted = m_opener->open([address] { return Tuner::openUrl(address); });
    update([](PlayState& s) { s.opening = true; });
}

void Player::refreshTitle() {
    emit titleRead(m_tuner->refreshTitle());
}

void Player::showPlaying() {
    update([](PlayState& s) {
        s.playing = true;
        s.glyphPlaying = true;
    });
}

void Player::showStopped() {
    update([](PlayState& s) {
        s.playing = false;
        s.glyphPlaying = false;
        s.recording = false;
    });
}

void Player::opened(quint64 ticket, audio::Handle stream) {
    if (ticket != m_wanted) {
        audio::streamFree(stream);
        return;
    }
    m_wanted = 0;
    m_tuner->adopt(stream, m_sound);
    // Muted while the stream was opening: it starts muted too.
    if (m_state.muted)
        m_tuner->silence();
    update([stream](PlayState& s) {
        s.stream = stream;
        s.opening = false;
    });

    switch (m_then) {
    case Then::Start:
    case Then::StartKeepFavourites:
    case Then::ChannelChoice:
    case Then::Station:
        m_tuner->play(false);
        refreshTitle();
        m_tuner->attachSongChange();
        if (m_then == Then::Station)
            changeSelection([this](Selection& s) { s.channelText = m_pendingStationName; });
        if (m_then != Then::StartKeepFavourites)
            emit favouritesReset();
        emit spectrumClock(true);
        // The channel choice plays once more: only a stream that plays sets the flag.
        if (m_then == Then::ChannelChoice && m_tuner->play(false))
            update([](PlayState& s) { s.playing = true; });
        break;
    case Then::Reconnect:
        m_tuner->play(true);
        refreshTitle();
        m_tuner->attachSongChange();
        break;
    case Then::Initial:
    case Then::InitialAutoplay:
        if (m_then == Then::InitialAutoplay)
            m_tuner->play(false);
        refreshTitle();
        m_tuner->attachSongChange();
        emit spectrumClock(true);
        break;
    case Then::TimedStart:
        refreshTitle();
        m_tuner->attachSongChange();
        emit favouritesReset();
        emit spectrumClock(true);
        m_tuner->play(false);
        break;
    }
}

// --- Sequences -----------------------------------------------------------------------------------

void Player::playOrStop() {
    prepareStart(true);
    if (!m_state.playing) {
        composeAddress();
        open(Then::Start);
        showPlaying();
        return;
    }
    // Stopped only; the next start frees it. An opening under way is not wanted any more.
    cancelOpening();
    m_tuner->stop();
    showStopped();
}

void Player::chooseChannel(int masterIndex) {
    setChannel(masterIndex);
    prepareStart(true);
    composeAddress();
    open(Then::ChannelChoice);
    update([](PlayState& s) { s.glyphPlaying = true; });
}

void Player::chooseServer(int serverIndex) {
    setServer(serverIndex);
    cancelOpening();
    m_tuner->stop();
    update([](PlayState& s) { s.playing = false; });
    playOrStop();
}

void Player::chooseQuality(stations::Quality quality) {
    setQuality(quality);
    // The station name and the favourites' text stay: only the quality changed.
    prepareStart(false);
    composeAddress();
    open(Then::StartKeepFavourites);
    showPlaying();
}

void Player::selectAndPlay(const QString& name, int masterIndex, bool takeName) {
    update([&name, takeName](PlayState& s) {
        if (takeName)
            s.stationName = name;
        s.muted = false;
        s.glyphPlaying = false;
    });
    endRecording();
    changeSelection([&name, masterIndex](Selection& s) {
        chooseChannelIn(s, masterIndex);
        s.channelText = name;
    });
    stopAndFree();
    update([](PlayState& s) { s.playing = false; });
    playOrStop();
}

void Player::playStation(const QString& name, const QString& address) {
    update([](PlayState& s) { s.muted = false; });
    changeSelection([](Selection& s) { s.channel = -1; });
    if (!m_state.playing)
        showPlaying();
    endRecording();
    // The station's address is the current address, so the watchdog re-opens this station.
    update([&address](PlayState& s) { s.address = address; });
    m_pendingStationName = name;
    open(Then::Station);
}

void Player::watchdogTick() {
    // Other handlers may run here first; the glyph is looked at after them.
    QCoreApplication::processEvents();
    // A stream on its way is not dead; the tick after it arrived judges it.
    if (!m_state.glyphPlaying || m_state.opening)
        return;
    if (m_tuner->isAlive())
        return;
    emit reconnecting();
    endRecording();
    composeAddress();
    // Playing state, mute, station name and proxy text stay as they are.
    open(Then::Reconnect);
}

void Player::startInitialStream(bool autoplay) {
    composeAddress();
    if (m_selection.quality == stations::Quality::K128)
        update([this](PlayState& s) { s.stationName = m_selection.channelText; });
    open(autoplay ? Then::InitialAutoplay : Then::Initial);
    if (autoplay)
        showPlaying();
}

void Player::timedStop() {
    stopAndFree();
    // The stream's encoders went with it; the record control only returns to idle.
    showStopped();
    refreshTitle();
    emit favouritesReset();
    emit spectrumClock(false);
}

void Player::timedStart() {
    // The address last composed or chosen, unchanged; no mute reset, no proxy copy.
    open(Then::TimedStart);
    update([](PlayState& s) {
        s.playing = true;
        s.glyphPlaying = true;
        s.recording = false;
    });
}

// --- Sound ----------------------------------------------------------------------------------------

void Player::setVolume(int position) {
    m_sound.volume = position;
    m_tuner->setVolume(position);
    emit soundChanged(m_sound);
}

void Player::toggleMute() {
    if (!m_state.muted)
        m_tuner->silence();
    else
        m_tuner->setVolume(m_sound.volume);
    update([](PlayState& s) { s.muted = !s.muted; });
}

void Player::setBalance(int position) {
    m_sound.balance = position;
    m_tuner->setBalance(position);
    emit soundChanged(m_sound);
}

void Player::setBand(int band, int position) {
    if (band < 0 || band >= kBandCount)
        return;
    m_sound.bands[std::size_t(band)] = position;
    m_tuner->setBand(band, position);
    emit soundChanged(m_sound);
}

// --- Engine set-up ---------------------------------------------------------------------------------

void Player::chooseDevice(int entry) {
    cancelOpening();
    // List entry k is device k + 1. The stream is not created again here: while the glyph
    // shows playing, the watchdog does that on the new device.
    m_tuner->chooseDevice(entry >= 0 ? entry + 1 : audio::kDefaultDevice);
    update([](PlayState& s) { s.stream = 0; });
}

void Player::chooseBuffer(int entry) {
    cancelOpening();
    m_tuner->chooseBuffer(entry);
    update([](PlayState& s) { s.stream = 0; });
}

void Player::switchProxy(bool on) {
    m_tuner->switchProxy(on);
}

void Player::shutDown() {
    cancelOpening();
    m_tuner->shutDown();
    update([](PlayState& s) { s.stream = 0; });
}

}  // namespace playback
