#pragma once
// The main window's settings in Config.ini as plain values: read in one go at the start and
// written in one go at the end, every key in the order the file has always had them. The
// window and the controllers take their values from here and give them back here.

#include <QString>
#include <array>

namespace settings {

class IniFile;

struct Preferences {
    // "Main"
    bool autoplay = false;
    bool startInTray = false;
    bool titleBalloon = false;
    bool clock = false;
    bool autostart = false;
    bool chatJoinLeaveSignal = false;
    bool chatPublicSignal = false;
    bool chatPrivateSignal = false;
    bool chatReconnect = false;
    // Sliders
    int volume = 50;
    int transparency = 255;
    int cutPause = 0;
    int balance = 0;
    std::array<int, 10> bands = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
    // "Form info": the window's outer frame.
    int formLeft = 204;
    int formTop = 282;
    int formWidth = 0;
    int formHeight = 0;
    // "sComboBox": selected indexes, -1 for none.
    int channel = -1;
    int server = 0;
    int theme = -1;
    int preset = -1;
    int recordingQuality = 0;
    int outputDevice = -1;
    // "RadioButton"
    bool quality128K = false;
    bool quality22K = false;
    // Spectrum colours in the stored colour code, and its mode.
    int spectrumBackground = -16777212;
    int spectrumColumns = 0;
    int spectrumStyle = 1;
    QString recordingFolder;
    QString nickname;
};

// Every key with its default; sliders held to their ranges. The window size keys default to
// `current`'s, as they have no default of their own.
Preferences loadPreferences(const IniFile& config, const Preferences& current = {});
// The keys the main window's end writes, in their order, in one replacement of the file.
// Colours are not among them: the colour buttons write those at once. False when the file
// could not be replaced (the old one then stays).
bool savePreferences(IniFile& config, const Preferences& preferences);

}  // namespace settings
