#pragma once
// The chat's signals, played through the audio engine on the listener's output. Playing is
// fire and forget; a new sound cuts off the one still playing. A missing file, or an engine
// that is not initialised, plays nothing and reports nothing.

#include <QString>

#include "audio/engine.h"
#include "chat/sound.h"

namespace chat {

class SoundPlayer {
public:
    // `folder` holds the sound files.
    explicit SoundPlayer(QString folder);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    void play(Sound sound);

    // The shipped Sounds folder: beside the executable or in the installed data folder,
    // whatever the working folder.
    static QString defaultFolder();

private:
    QString m_folder;
    audio::Handle m_current = 0;
};

}  // namespace chat
