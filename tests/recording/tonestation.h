#pragma once
// A station whose tone changes with its title, served by the hostile test server (Icecast
// cannot place a title at a known byte): an ICY MP3 stream of 3 s songs, each a tone of its
// own, with each song's title in the metadata slot right before its first frame (the first
// song's in the slot in its middle, as Icecast names the song playing there). Each change
// of the decoded tone falls on the first sample after its title's slot. Sent at real time
// after a one-second burst.

#include <QString>
#include <string>
#include <vector>

#include "tests/audio/net/hostileserver.h"

namespace tonestation {

struct Song {
    QString title;
    double hz = 0;
};

// 48 kHz, 128 kbps: every MP3 frame is 384 bytes and 1152 samples, never padded.
constexpr int kSongFrames = 125;
constexpr double kSongSeconds = kSongFrames * 1152 / 48000.0;  // 3 s

class ToneStation {
public:
    // Encodes the songs (ffmpeg) and starts serving them at "/station".
    bool start(const std::vector<Song>& songs);
    std::string url() const { return m_server.url("/station"); }

private:
    hostile::HostileServer m_server;
    std::string m_body;
};

}  // namespace tonestation
