#pragma once
// What the player is doing, held once: the windows mirror it into captions, pictures and the
// "Tag"/"ImageIndex" properties of their controls and never read it back from them.

#include <QString>

#include "audio/engine.h"
#include "stations/catalog.h"

namespace playback {

struct PlayState {
    // The playing flag: the play button's Tag and caption ("Остановить" while set).
    bool playing = false;
    // The play glyph shows the stop picture. Mostly equal to `playing`; a channel choice whose
    // stream would not play sets only this, and the watchdog looks at nothing else.
    bool glyphPlaying = false;
    bool recording = false;
    bool muted = false;
    // The current stream; 0 before the first creation, after a failed one, after a free and
    // while a new one is being opened.
    audio::Handle stream = 0;
    // A stream is being opened on a worker thread; the sequence goes on when it is ready.
    bool opening = false;
    QString address;      // the current stream address (Label1)
    QString prefix;       // the server prefix (Label7)
    QString stationName;  // the current station name (Label14)

    bool operator==(const PlayState&) const = default;
};

// The listener's choice of what to play: the master list's selection and text, the server
// and the quality. A station of "Мои станции" plays with no channel and its name as text.
struct Selection {
    int channel = -1;
    QString channelText = QString::fromUtf8(stations::kDefaultChannelText);
    int server = -1;
    stations::Quality quality = stations::Quality::K128;

    bool operator==(const Selection&) const = default;
};

}  // namespace playback
