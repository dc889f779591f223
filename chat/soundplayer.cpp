#include "chat/soundplayer.h"

#include <utility>

#include "settings/resources.h"

namespace chat {

namespace {

QString fileName(Sound sound) {
    switch (sound) {
        case Sound::JoinLeave:
            return QStringLiteral("1.wav");
        case Sound::Public:
            return QStringLiteral("2.wav");
        case Sound::Private:
            return QStringLiteral("3.wav");
    }
    return {};
}

}  // namespace

SoundPlayer::SoundPlayer(QString folder) : m_folder(std::move(folder)) {}

SoundPlayer::~SoundPlayer() {
    audio::streamFree(m_current);
}

void SoundPlayer::play(Sound sound) {
    // Freeing the previous stream is what cuts it off; on a handle that has already ended
    // or was never created the call does nothing.
    audio::streamFree(m_current);
    const QByteArray path = (m_folder + u'/' + fileName(sound)).toUtf8();
    m_current = audio::streamCreateFile(std::string_view(path.constData(), path.size()));
    audio::channelPlay(m_current, false);
}

QString SoundPlayer::defaultFolder() {
    return settings::resourcePath(QStringLiteral("Sounds"));
}

}  // namespace chat
