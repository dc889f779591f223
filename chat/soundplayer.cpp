#include "chat/soundplayer.h"

#include <QCoreApplication>
#include <utility>

namespace chat {

SoundPlayer::SoundPlayer(QString folder) : m_folder(std::move(folder)) {}

SoundPlayer::~SoundPlayer() {
    audio::streamFree(m_current);
}

void SoundPlayer::play(const QString& fileName) {
    // Freeing the previous stream is what cuts it off; on a handle that has already ended
    // or was never created the call does nothing.
    audio::streamFree(m_current);
    const QByteArray path = (m_folder + u'/' + fileName).toUtf8();
    m_current = audio::streamCreateFile(std::string_view(path.constData(), path.size()));
    audio::channelPlay(m_current, false);
}

QString SoundPlayer::defaultFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/resources/Sounds");
}

}  // namespace chat
