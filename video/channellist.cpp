#include "video/channellist.h"

#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>

#include "settings/inifile.h"
#include "settings/paths.h"
#include "video/log.h"

namespace video {
namespace {

const QString kRootPath = QStringLiteral("/");
const QString kListPath = QStringLiteral("/_TV_/prem_video.php");
const QString kListFile = QStringLiteral("video.txt");

}  // namespace

QList<Channel> readChannelList(const settings::IniFile& document) {
    const qint64 count =
        document.readInteger(QStringLiteral("RowCount"), QStringLiteral("Count"), 0);
    const int rows = int(std::clamp<qint64>(count - 1, 0, kMaxChannels));
    if (rows == 0) return {};

    // Keys match without regard to case, as every read of the INI files does.
    QHash<QString, QString> values;
    for (const auto& [key, value] : document.readSectionValues(QStringLiteral("Channel")))
        values.insert(key.toCaseFolded(), value);
    const auto value = [&values](const char* key, int i) {
        return values.value(QLatin1String(key) + QString::number(i));
    };

    QList<Channel> channels;
    channels.reserve(rows);
    for (int i = 1; i <= rows; ++i) channels.append({value("name", i), value("url", i)});
    return channels;
}

ChannelList::ChannelList(QObject* parent) : QObject(parent) {}

void ChannelList::fetch(const QString& webHost) {
    if (m_network) return;
    m_network = new QNetworkAccessManager(this);
    m_webHost = webHost;
    request(kRootPath);
}

void ChannelList::request(const QString& path) {
    const QUrl url(QStringLiteral("http://") + m_webHost + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        qCWarning(lcVideo) << "no channel list: the web host" << m_webHost << "is not a host name";
        finish({});
        return;
    }
    QNetworkRequest get(url);
    // Qt's time-out counts from the last byte moved, so it bounds the connect as well as a
    // stalled answer.
    get.setTransferTimeout(kConnectTimeoutMs);
    QNetworkReply* reply = m_network->get(get);
    const bool isList = path == kListPath;
    auto* body = new QByteArray;
    connect(reply, &QObject::destroyed, reply, [body] { delete body; });
    connect(reply, &QNetworkReply::readyRead, this, [reply, body, isList] {
        // The root's body says nothing; only its status counts.
        const QByteArray chunk = reply->readAll();
        if (!isList) return;
        body->append(chunk);
        if (body->size() > kMaxListBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, isList] {
        reply->deleteLater();
        if (isList && reply->isOpen()) body->append(reply->readAll());
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool answered = reply->error() == QNetworkReply::NoError && status == 200;
        if (!answered)
            qCInfo(lcVideo) << "no channel list:" << reply->url().toDisplayString() << status
                            << reply->errorString();
        if (!isList) {
            if (answered)
                request(kListPath);
            else
                finish({});
            return;
        }
        m_loaded = answered;
        finish(answered ? *body : QByteArray());
    });
}

void ChannelList::finish(const QByteArray& document) {
    // The document goes through the settings folder as the player has always read it, so the
    // INI rules (encodings, case, duplicates) are the ones of every other settings file. An
    // empty document is written as well: it replaces whatever an interrupted run left there.
    const QString path = settings::filePath(kListFile);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(document) == document.size()) {
        file.close();
        m_channels = readChannelList(settings::IniFile(path));
    } else {
        qCWarning(lcVideo) << "cannot write" << path << file.errorString();
    }
    file.close();
    QFile::remove(path);
    m_finished = true;
    emit listFinished();
}

}  // namespace video
