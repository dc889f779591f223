#pragma once
// Every section and key of Config.ini, next to its default. A default that the key table calls
// "current" is the control's value when the program starts, so the constant holds that value;
// keys whose default is only known at run time (window sizes) are plain names and their
// readers pass the present value.
//
// The section and key spellings ("Volue", "strackbar1", ...) are those of existing files and
// must stay as they are.

#include <QStringView>
#include <array>

#include "settings/inifile.h"

namespace settings::config {

struct KeyName {
    QStringView section;
    QStringView key;
};
struct BoolKey {
    QStringView section;
    QStringView key;
    bool def;
};
struct IntKey {
    QStringView section;
    QStringView key;
    int def;
};
// A slider position: a stored value outside [min, max] moves to the nearest end.
struct RangeKey {
    QStringView section;
    QStringView key;
    int def;
    int min;
    int max;
};
struct StringKey {
    QStringView section;
    QStringView key;
    QStringView def;
};

// "Main": check boxes of the main window.
inline constexpr BoolKey kAutoplay{u"Main", u"sCheckBox1Checked", false};
inline constexpr BoolKey kStartInTray{u"Main", u"sCheckBox3Checked", false};
inline constexpr BoolKey kTitleBalloon{u"Main", u"sCheckBox4Checked", false};
inline constexpr BoolKey kClock{u"Main", u"sCheckBox5Checked", false};
inline constexpr BoolKey kAutostart{u"Main", u"sCheckBox6Checked", false};
inline constexpr BoolKey kChatJoinLeaveSignal{u"Main", u"sCheckBox7Checked", false};
inline constexpr BoolKey kChatPublicSignal{u"Main", u"sCheckBox8Checked", false};
inline constexpr BoolKey kChatPrivateSignal{u"Main", u"sCheckBox9Checked", false};
inline constexpr BoolKey kChatReconnect{u"Main", u"sCheckBox10Checked", false};

// Sliders.
inline constexpr RangeKey kVolume{u"Volue", u"strackbar1", 50, 0, 100};
inline constexpr RangeKey kTransparency{u"Volue2", u"strackbar2", 255, 100, 255};
inline constexpr RangeKey kCutPause{u"timeout", u"strackbar14", 0, 0, 5};
inline constexpr RangeKey kBalance{u"balance", u"strackbar13", 0, -50, 50};
// The ten equalizer bands, sTrackBar3 … sTrackBar12, band 1 first.
inline constexpr std::array<RangeKey, 10> kEqualizerBands{{
    {u"Equalizer", u"strackbar3", 15, 0, 30},
    {u"Equalizer", u"strackbar4", 15, 0, 30},
    {u"Equalizer", u"strackbar5", 15, 0, 30},
    {u"Equalizer", u"strackbar6", 15, 0, 30},
    {u"Equalizer", u"strackbar7", 15, 0, 30},
    {u"Equalizer", u"strackbar8", 15, 0, 30},
    {u"Equalizer", u"strackbar9", 15, 0, 30},
    {u"Equalizer", u"strackbar10", 15, 0, 30},
    {u"Equalizer", u"strackbar11", 15, 0, 30},
    {u"Equalizer", u"strackbar12", 15, 0, 30},
}};

// "Form info": the main window's position and outer size.
inline constexpr IntKey kFormLeft{u"Form info", u"Left", 204};
inline constexpr IntKey kFormTop{u"Form info", u"Top", 282};
inline constexpr KeyName kFormWidth{u"Form info", u"Width"};
inline constexpr KeyName kFormHeight{u"Form info", u"Height"};

// "sComboBox": selected indexes, −1 for no selection.
inline constexpr IntKey kChannelIndex{u"sComboBox", u"sComboBox1ItemIndex", -1};
inline constexpr IntKey kServerIndex{u"sComboBox", u"sComboBox2ItemIndex", 0};
inline constexpr IntKey kThemeIndex{u"sComboBox", u"sComboBox3ItemIndex", -1};
inline constexpr IntKey kPresetIndex{u"sComboBox", u"sComboBox5ItemIndex", -1};
inline constexpr IntKey kRecordingQualityIndex{u"sComboBox", u"sComboBox24ItemIndex", 0};
inline constexpr IntKey kOutputDeviceIndex{u"sComboBox", u"sComboBox25ItemIndex", -1};

// "RadioButton": stream quality.
inline constexpr BoolKey kQuality128K{u"RadioButton", u"RadioButton1", false};
inline constexpr BoolKey kQuality22K{u"RadioButton", u"RadioButton2", false};

// Spectrum colours: blue * 65536 + green * 256 + red, or 0xFF0000nn for system colour nn,
// stored signed. The background's default is system colour 4 (menus).
inline constexpr IntKey kSpectrumBackground{u"Color", u"Color1", -16777212};
inline constexpr IntKey kSpectrumColumns{u"Color", u"Color2", 0};
inline constexpr IntKey kSpectrumStyle{u"Spectrum", u"Spectrum", 1};

inline constexpr StringKey kRecordingFolder{u"sDir", u"sDir", u""};
inline constexpr StringKey kNickname{u"nickname", u"nickname", u""};

// The timer window.
inline constexpr StringKey kSwitchOffTime{u"Time", u"Time1", u"00:00:00"};
inline constexpr StringKey kSwitchOnTime{u"Time", u"Time2", u"00:00:00"};
inline constexpr BoolKey kTimerEnabled{u"OnOf", u"CheckBox1", false};
inline constexpr BoolKey kPowerOff{u"OnOf", u"CheckBox2", false};

// The chat window.
inline constexpr KeyName kChatLeft{u"Form4 info", u"Left"};
inline constexpr KeyName kChatTop{u"Form4 info", u"Top"};
inline constexpr KeyName kChatWidth{u"Form4 info", u"Width"};
inline constexpr KeyName kChatHeight{u"Form4 info", u"Height"};
inline constexpr IntKey kChatPanelHeight{u"panel2", u"panel2", 75};

// "Hosts": read only, never written by the program.
inline constexpr StringKey kServer1{u"Hosts", u"Server1", u"s1.zarlo.example"};
inline constexpr StringKey kServer2{u"Hosts", u"Server2", u"s2.zarlo.example"};
inline constexpr StringKey kServer3{u"Hosts", u"Server3", u"s3.zarlo.example"};
inline constexpr StringKey kWebHost{u"Hosts", u"Web", u"www.zarlo.example"};
inline constexpr StringKey kChatHost{u"Hosts", u"Chat", u"chat.zarlo.example"};
inline constexpr IntKey kChatPort{u"Hosts", u"ChatPort", 1001};

// Reading with the key's own default (sliders clamped to their range).
bool read(const IniFile& ini, const BoolKey& k);
int read(const IniFile& ini, const IntKey& k);
int read(const IniFile& ini, const RangeKey& k);
QString read(const IniFile& ini, const StringKey& k);
// Reading a key whose default is the control's present value.
int read(const IniFile& ini, const KeyName& k, int current);

// Each write returns false when the file could not be replaced.
bool write(IniFile& ini, const BoolKey& k, bool value);
bool write(IniFile& ini, const IntKey& k, int value);
bool write(IniFile& ini, const RangeKey& k, int value);
bool write(IniFile& ini, const StringKey& k, const QString& value);
bool write(IniFile& ini, const KeyName& k, int value);

}  // namespace settings::config
