#include "updates/updatecheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "updates/version.h"
#include "updates/webfiles.h"

namespace updates {
namespace {

// What the main window's client accepts.
constexpr char kAccept[] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

// Bounds the connection (2.5 s, so an unreachable host is given up quickly) and, as Qt has
// no separate connect time-out, every silence of the transfer as well: a host that connects
// and never answers is given up too instead of being waited for all run long.
constexpr int kTimeoutMs = 2500;

}  // namespace

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent), m_client(new QNetworkAccessManager(this)) {}

void UpdateCheck::start(const QString& webHost) {
    m_host = webHost;
    QNetworkReply* reply = getText(*m_client, request(kNotesPath));
    connect(reply, &QNetworkReply::finished, this, [this, reply] { notesArrived(reply); });
}

QNetworkRequest UpdateCheck::request(const char* path) const {
    QNetworkRequest request(webFile(m_host, path));
    request.setRawHeader("Accept", kAccept);
    request.setTransferTimeout(kTimeoutMs);
    return request;
}

void UpdateCheck::notesArrived(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return fail(reply);
    emit notesLoaded(decodeNotes(reply->readAll()));
    QNetworkReply* version = getText(*m_client, request(kVersionPath));
    connect(version, &QNetworkReply::finished, this, [this, version] { versionArrived(version); });
}

void UpdateCheck::versionArrived(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return fail(reply);
    emit finished(isOwnVersion(reply->readAll()) ? Outcome::SameVersion : Outcome::NewVersion);
}

void UpdateCheck::fail(QNetworkReply* reply) {
    qCInfo(lcUpdates) << "update check failed:" << reply->url().toDisplayString() << reply->errorString();
    emit finished(Outcome::Failed);
}

}  // namespace updates
