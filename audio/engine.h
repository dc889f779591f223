#pragma once
// The player's audio engine: a handle-based API for streaming, decoding, effects,
// spectrum data and encoders. Every operation mirrors one call of the audio library the
// player was first written against; the table names the pairs.
//
//   engine call            original call
//   ---------------------  ------------------------
//   getDeviceInfo          BASS_GetDeviceInfo
//   init                   BASS_Init
//   stop                   BASS_Stop
//   release                BASS_Free
//   pluginLoad             BASS_PluginLoad
//   setConfig              BASS_SetConfig
//   setConfigPtr           BASS_SetConfigPtr
//   streamCreateUrl        BASS_StreamCreateURL
//   streamCreateFile       BASS_StreamCreateFile
//   channelPlay            BASS_ChannelPlay
//   channelStop            BASS_ChannelStop
//   channelIsActive        BASS_ChannelIsActive
//   streamFree             BASS_StreamFree
//   channelSetAttribute    BASS_ChannelSetAttribute
//   channelGetTags         BASS_ChannelGetTags
//   channelSetSync         BASS_ChannelSetSync
//   channelGetData         BASS_ChannelGetData
//   channelSetFx           BASS_ChannelSetFX
//   fxSetParameters        BASS_FXSetParameters
//   fxGetParameters        BASS_FXGetParameters
//   encodeStart            BASS_Encode_Start
//   encodeStop             BASS_Encode_Stop
//   encodeIsActive         BASS_Encode_IsActive
//
// Conventions: a handle of 0 is a failure; every call on 0 or on a freed handle fails
// without effect (false, 0, -1 or an empty optional). Nothing here throws. All calls are
// thread-safe; none blocks on the audio output or on an encoder process.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace audio {

using Handle = std::uint32_t;

struct DeviceInfo {
    std::string name;    // the audio server's description of the output
    std::string driver;  // the audio server's own name of the output
    bool isDefault = false;
};

// Device numbers: 0 is the no-sound output (consumes audio at real time), 1, 2, 3 ... the
// audio server's outputs in a stable order, -1 the server's default output.
constexpr int kDefaultDevice = -1;
constexpr int kNoSoundDevice = 0;

bool getDeviceInfo(int device, DeviceInfo* info);
// Opens the output. `freq` is the output rate (44100); `flags` is accepted for symmetry and
// ignored. Fails when the device does not exist or the audio server refuses it.
bool init(int device, int freq = 44100, std::uint32_t flags = 0);
// Stops the output: every playing channel is paused.
bool stop();
// Frees every stream and the output. init may be called again afterwards.
bool release();
// AAC and every other codec are built in: succeeds for any name, so the caller can keep
// its plug-in step.
bool pluginLoad(std::string_view file, std::uint32_t flags = 0);

enum class Option : int {
    PlaybackBuffer = 0,  // ms of decoded audio kept ahead of the output (default 500)
    NetPreBuffer = 15,   // percent of the network buffer filled before playback (0: at once)
    UserAgent = 16,      // text (setConfigPtr)
    Proxy = 17,          // pointer to a zero-terminated "login:password@host:port" or "host:port"
    NetPlaylist = 21,    // 1: a PLS or M3U answer opens its first stream entry
};

bool setConfig(Option option, int value);
// UserAgent: the text is copied. Proxy: the pointer is kept (nullptr: no proxy) and the text
// it points to is read at each stream creation; the caller keeps the buffer alive.
bool setConfigPtr(Option option, const char* value);

// Flags accepted by the stream creators; the rest are ignored.
constexpr std::uint32_t kStreamStatus = 0x800000;  // accepted, no effect
constexpr std::uint32_t kUnicode = 0x80000000;

// Opens an HTTP or HTTPS stream and waits until its format is known (at most about 5 s for
// a dead host). It reads on through what the server sent at once and, when the server's first
// metadata slot lies within the first 16 kB, waits up to 0.5 s more for it, so that the
// Meta tags hold the stream's title on return. Returns 0 on failure.
Handle streamCreateUrl(std::string_view url, std::uint64_t offset = 0, std::uint32_t flags = 0);
// Opens a local file (short sounds). Returns 0 on failure.
Handle streamCreateFile(std::string_view path, std::uint64_t offset = 0, std::uint64_t length = 0,
                        std::uint32_t flags = 0);

bool channelPlay(Handle channel, bool restart);
bool channelStop(Handle channel);
// Frees the stream with its effects, syncs and encoders.
bool streamFree(Handle channel);

enum class Activity : int { Stopped = 0, Playing = 1, Stalled = 2, Paused = 3 };
// Stopped also for 0 and freed handles.
Activity channelIsActive(Handle channel);

enum class Attribute : int {
    Volume = 2,  // 0 .. 1
    Pan = 3,     // -1 (left) .. 1 (right)
};
bool channelSetAttribute(Handle channel, Attribute attribute, float value);
bool channelGetAttribute(Handle channel, Attribute attribute, float* value);

enum class TagType : int { Meta = 5 };
// Type Meta: the raw bytes of the last ICY metadata block heard, e.g. "StreamTitle='x';".
std::optional<std::string> channelGetTags(Handle channel, TagType type);

enum class SyncType : int { Meta = 4 };
// Called on an engine thread (never the output thread) when the output reaches the audio
// that follows a new metadata block.
using SyncProc = std::function<void(Handle sync, Handle channel, std::uint32_t data, void* user)>;
Handle channelSetSync(Handle channel, SyncType type, std::uint64_t param, SyncProc proc,
                      void* user = nullptr);

// 0x80000002: 512 floats, the magnitudes of a 1024-point FFT of the last audio heard.
constexpr std::uint32_t kDataFft1024 = 0x80000002;
// Returns the number of bytes written to `buffer`, or -1.
int channelGetData(Handle channel, float* buffer, std::uint32_t flags);

enum class FxType : int { ParamEq = 7 };
struct ParamEq {
    float center = 1000.f;    // Hz
    float bandwidth = 12.f;   // semitones
    float gain = 0.f;         // dB, -15 .. 15
};
// Effects run in the order they were added; `priority` is accepted and ignored.
Handle channelSetFx(Handle channel, FxType type, int priority);
bool fxSetParameters(Handle fx, const ParamEq& params);
bool fxGetParameters(Handle fx, ParamEq* params);

// Flags of encodeStart.
constexpr std::uint32_t kEncodeAutoFree = 0x40000;  // ends with its stream
constexpr std::uint32_t kEncodeUnicode = 0x80000000;

// Starts `argv[0]` with the arguments (no shell) and writes a WAV header followed by 16-bit
// stereo 44100 Hz PCM of the heard audio (after effects, before volume and pan) to its
// standard input. Returns the encoder handle, or 0 when the program cannot be started.
Handle encodeStart(Handle channel, const std::vector<std::string>& argv, std::uint32_t flags);
// `handle` is a stream (every encoder of it ends) or an encoder. Ending closes the
// program's input and lets it finish its file.
bool encodeStop(Handle handle);
// Sample frames an encoder lost because its program did not keep up.
std::uint64_t encodeDroppedFrames(Handle encoder);
// Playing while the encoder's program runs and takes its input; Stopped once it has ended or
// stopped taking it (it could not write its file, or a signal ended it), and for 0 and
// handles that are gone. A stream answers for its encoders: Playing while any of them runs.
Activity encodeIsActive(Handle handle);

}  // namespace audio
