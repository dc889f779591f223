/*
 * Each read or write turns a key constant's section and name into strings for IniFile, so callers
 * never spell them twice. Reads fall back to the constant's default, and a RangeKey read clamps:
 * kVolume stored as 140 reads as 100. The KeyName read falls back to the caller's current value
 * instead.
 */
#include "settings/configkeys.h"

namespace settings::config {

bool read(const IniFile& ini, const BoolKey& k) {
    return ini.readBool(k.section.toString(), k.key.toString(), k.def);
}

int read(const IniFile& ini, const IntKey& k) {
    return ini.readInteger(k.section.toString(), k.key.toString(), k.def);
}

int read(const IniFile& ini, const RangeKey& k) {
    return readClamped(ini, k.section.toString(), k.key.toString(), k.def, k.min, k.max);
}

QString read(const IniFile& ini, const StringKey& k) {
    return ini.readString(k.section.toString(), k.key.toString(), k.def.toString());
}

int read(const IniFile& ini, const KeyName& k, int current) {
    return ini.readInteger(k.section.toString(), k.key.toString(), current);
}

bool write(IniFile& ini, const BoolKey& k, bool value) {
    return ini.writeBool(k.section.toString(), k.key.toString(), value);
}

bool write(IniFile& ini, const IntKey& k, int value) {
    return ini.writeInteger(k.section.toString(), k.key.toString(), value);
}

// The range applies only when reading, so a value outside it is stored as given and clamps on the
// next read.
bool write(IniFile& ini, const RangeKey& k, int value) {
    return ini.writeInteger(k.section.toString(), k.key.toString(), value);
}

bool write(IniFile& ini, const StringKey& k, const QString& value) {
    return ini.writeString(k.section.toString(), k.key.toString(), value);
}

bool write(IniFile& ini, const KeyName& k, int value) {
    return ini.writeInteger(k.section.toString(), k.key.toString(), value);
}

}  // namespace settings::config
