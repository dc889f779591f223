/*
 * Maps Preferences to and from Config.ini keys through config::read() and config::write() with the
 * key descriptors of configkeys.h. Loading only reads, through a batch on a copy, so the file is
 * parsed once for all keys. Saving batches every write on the caller's IniFile, so the file is
 * replaced once, and returns the commit's result.
 */
#include "settings/preferences.h"

#include "settings/configkeys.h"
#include "settings/inifile.h"

namespace settings {

Preferences loadPreferences(const IniFile& file, const Preferences& current) {
    namespace c = config;
    // One reading of the file for all keys.
    IniFile ini = file;
    // beginBatch() is not const, hence the copy of the const file; the batch is never committed
    // and ini only reads, so dropping it at return writes nothing.
    ini.beginBatch();
    Preferences p;
    p.autoplay = c::read(ini, c::kAutoplay);
    p.startInTray = c::read(ini, c::kStartInTray);
    p.titleBalloon = c::read(ini, c::kTitleBalloon);
    p.clock = c::read(ini, c::kClock);
    p.autostart = c::read(ini, c::kAutostart);
    p.chatJoinLeaveSignal = c::read(ini, c::kChatJoinLeaveSignal);
    p.chatPublicSignal = c::read(ini, c::kChatPublicSignal);
    p.chatPrivateSignal = c::read(ini, c::kChatPrivateSignal);
    p.chatReconnect = c::read(ini, c::kChatReconnect);
    p.volume = c::read(ini, c::kVolume);
    p.transparency = c::read(ini, c::kTransparency);
    p.cutPause = c::read(ini, c::kCutPause);
    p.balance = c::read(ini, c::kBalance);
    // kEqualizerBands is indexed with the same b, so it needs an entry for each of the ten bands.
    for (std::size_t b = 0; b < p.bands.size(); ++b)
        p.bands[b] = c::read(ini, c::kEqualizerBands[b]);
    p.formLeft = c::read(ini, c::kFormLeft);
    p.formTop = c::read(ini, c::kFormTop);
    // Only the size keys pass a default: with no width key in the file, current.formWidth is kept.
    p.formWidth = c::read(ini, c::kFormWidth, current.formWidth);
    p.formHeight = c::read(ini, c::kFormHeight, current.formHeight);
    p.channel = c::read(ini, c::kChannelIndex);
    p.server = c::read(ini, c::kServerIndex);
    p.theme = c::read(ini, c::kThemeIndex);
    p.preset = c::read(ini, c::kPresetIndex);
    p.recordingQuality = c::read(ini, c::kRecordingQualityIndex);
    p.outputDevice = c::read(ini, c::kOutputDeviceIndex);
    p.quality128K = c::read(ini, c::kQuality128K);
    p.quality22K = c::read(ini, c::kQuality22K);
    p.spectrumBackground = c::read(ini, c::kSpectrumBackground);
    p.spectrumColumns = c::read(ini, c::kSpectrumColumns);
    p.spectrumStyle = c::read(ini, c::kSpectrumStyle);
    p.recordingFolder = c::read(ini, c::kRecordingFolder);
    p.nickname = c::read(ini, c::kNickname);
    return p;
}

// The write order is the order in which missing keys are appended to their sections, so it sets
// the layout of a new Config.ini; keys already present keep their lines.
bool savePreferences(IniFile& file, const Preferences& p) {
    namespace c = config;
    file.beginBatch();
    // Inside the batch these writes change only the copy in memory; a file that could not be read
    // or replaced shows in commitBatch()'s result.
    c::write(file, c::kVolume, p.volume);
    c::write(file, c::kCutPause, p.cutPause);
    c::write(file, c::kBalance, p.balance);
    c::write(file, c::kFormLeft, p.formLeft);
    c::write(file, c::kFormTop, p.formTop);
    c::write(file, c::kFormWidth, p.formWidth);
    c::write(file, c::kFormHeight, p.formHeight);
    c::write(file, c::kRecordingQualityIndex, p.recordingQuality);
    c::write(file, c::kChannelIndex, p.channel);
    c::write(file, c::kServerIndex, p.server);
    c::write(file, c::kThemeIndex, p.theme);
    c::write(file, c::kPresetIndex, p.preset);
    c::write(file, c::kOutputDeviceIndex, p.outputDevice);
    c::write(file, c::kAutoplay, p.autoplay);
    c::write(file, c::kStartInTray, p.startInTray);
    c::write(file, c::kTitleBalloon, p.titleBalloon);
    c::write(file, c::kClock, p.clock);
    c::write(file, c::kTransparency, p.transparency);
    c::write(file, c::kSpectrumStyle, p.spectrumStyle);
    c::write(file, c::kRecordingFolder, p.recordingFolder);
    c::write(file, c::kNickname, p.nickname);
    c::write(file, c::kQuality128K, p.quality128K);
    c::write(file, c::kQuality22K, p.quality22K);
    c::write(file, c::kAutostart, p.autostart);
    for (std::size_t b = 0; b < p.bands.size(); ++b)
        c::write(file, c::kEqualizerBands[b], p.bands[b]);
    c::write(file, c::kChatJoinLeaveSignal, p.chatJoinLeaveSignal);
    c::write(file, c::kChatPublicSignal, p.chatPublicSignal);
    c::write(file, c::kChatPrivateSignal, p.chatPrivateSignal);
    c::write(file, c::kChatReconnect, p.chatReconnect);
    // When file had joined a batch of the same path that another IniFile began, this commit only
    // leaves it and the outer commit writes.
    return file.commitBatch();
}

}  // namespace settings
