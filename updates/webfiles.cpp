#include "updates/webfiles.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

Q_LOGGING_CATEGORY(lcUpdates, "radio.updates")

namespace updates {
namespace {

// Far above any version text, release notes or checksum; a server sending more is broken.
constexpr qint64 kMaxTextBytes = 1024 * 1024;

}  // namespace

QUrl webFile(const QString& host, const char* path) {
    return QUrl(QStringLiteral("http://") + host + QLatin1String(path));
}

QNetworkReply* getText(QNetworkAccessManager& client, const QNetworkRequest& request) {
    QNetworkReply* reply = client.get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxTextBytes || total > kMaxTextBytes)
            reply->abort();
    });
    return reply;
}

QString decodeNotes(const QByteArray& bytes) {
    QString text;
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes)) {
        // The decoder drops the mark itself.
        QStringDecoder decoder(*marked);
        text = decoder.decode(bytes);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        // The Windows-1251 converter (ICU) only when the notes need it.
        if (utf8.hasError()) {
            QStringDecoder cp1251("windows-1251");
            if (cp1251.isValid())
                text = cp1251.decode(bytes);
        }
    }
    // Plain replacements, not a regular expression: a UTF-16 file with a lone surrogate decodes
    // to text that PCRE refuses to search, and its line ends would stay as they came.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

}  // namespace updates
