/*
 * Fetches release notes, downloads one of two packages from the web host, and later checks and
 * starts the downloaded installer. A download is a chain of reply signals. start sends a HEAD
 * request; sizeArrived reports the size, opens a QSaveFile and sends the GET; bodyArrived streams
 * chunks into the file and a running hash; transferEnded checks the length and commits. For the
 * setup package, transferEnded also keeps the file's path and digest, which startInstaller
 * compares with the published checksum before launching.
 */
#include "updates/download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <cctype>

#include "updates/webfiles.h"

namespace updates {
namespace {

// What the update window's client accepts.
constexpr char kAccept[] = "text/html, */*";

// A transfer that stays silent this long is given up (silently, like any failed download),
// so a stalled server cannot hold the download buttons for the rest of the run.
constexpr int kStallTimeoutMs = 30000;

// sizeInKb divides by 1024; 64 hex digits are the 32 raw bytes that parseChecksum returns.
constexpr qint64 kBytesPerKb = 1024;
constexpr qsizetype kSha256HexDigits = 64;

QString kept(const QString& reason) {
    return reason + QStringLiteral(" Установщик сохранён, но не запущен.");
}

}  // namespace

Download::Download(const QString& webHost, QObject* parent)
    : QObject(parent), m_client(new QNetworkAccessManager(this)), m_host(webHost) {}

Download::~Download() = default;

// Rounds to the nearest kilobyte, with ties going to even. 1536 bytes is 1 KB plus 512 and 1 is
// odd, so 2. 2560 bytes is 2 KB plus 512 and 2 is even, so 2. 1535 bytes gives 1.
qint64 Download::sizeInKb(qint64 bytes) {
    const qint64 whole = bytes / kBytesPerKb;
    const qint64 rest = bytes % kBytesPerKb;
    if (rest > kBytesPerKb / 2 || (rest == kBytesPerKb / 2 && whole % 2 == 1))
        return whole + 1;
    return whole;
}

QByteArray Download::parseChecksum(const QByteArray& text) {
    // simplified collapses whitespace, so in "<digits>  setup.exe" the first token is the digits.
    // Anything but exactly 64 hex characters yields an empty array, which the caller reads as
    // unreadable.
    const QByteArray digits = text.simplified().split(' ').value(0);
    if (digits.size() != kSha256HexDigits)
        return {};
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    }
    return QByteArray::fromHex(digits);
}

QNetworkRequest Download::request(const char* path) const {
    QNetworkRequest request(webFile(m_host, path));
    request.setRawHeader("Accept", kAccept);
    request.setTransferTimeout(kStallTimeoutMs);
    return request;
}

void Download::fetchNotes() {
    QNetworkReply* reply = getText(*m_client, request(kNotesPath));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            emit notesFailed(reply->errorString());
        else
            emit notesLoaded(decodeNotes(reply->readAll()));
    });
}

bool Download::isRunning() const {
    // During the size query only the reply exists; during the transfer both exist. end clears
    // both.
    return m_reply || m_file;
}

void Download::start(Package package, const QString& folder) {
    // A second start while one runs is dropped without any finished signal.
    if (isRunning())
        return;
    m_package = package;
    m_folder = folder;
    // Both packages stream into the folder, so without it nothing could be saved.
    if (!QDir().mkpath(folder)) {
        qCInfo(lcUpdates) << "download folder cannot be created:" << folder;
        return end(false);
    }
    // The size query goes out with the library's default settings, as a client of its own.
    QNetworkRequest head(webFile(m_host, package == Package::Setup ? kSetupPath : kPortablePath));
    head.setTransferTimeout(kStallTimeoutMs);
    m_reply = m_client->head(head);
    connect(m_reply, &QNetworkReply::finished, this, &Download::sizeArrived);
}

void Download::sizeArrived() {
    m_reply->deleteLater();
    if (m_reply->error() != QNetworkReply::NoError) {
        qCInfo(lcUpdates) << "size query failed:" << m_reply->errorString();
        return end(false);
    }
    // No content length reads as 0 KB.
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    emit sizeKnown(sizeInKb(qMax<qint64>(length, 0)));

    const QString name = m_package == Package::Setup ? QStringLiteral("setup.exe") : QStringLiteral("portable.zip");
    // QSaveFile writes to a temporary file and only replaces the named package on commit, so a
    // failed download never leaves a partial file under that name.
    m_file = std::make_unique<QSaveFile>(QDir(m_folder).filePath(name));
    if (!m_file->open(QIODevice::WriteOnly)) {
        qCInfo(lcUpdates) << "cannot write into the download folder:" << m_file->errorString();
        return end(false);
    }
    // These are reset because the same object can download again after an earlier run.
    m_hash.reset();
    m_begun = false;
    m_received = 0;
    m_reply = m_client->get(request(m_package == Package::Setup ? kSetupPath : kPortablePath));
    connect(m_reply, &QNetworkReply::readyRead, this, &Download::bodyArrived);
    connect(m_reply, &QNetworkReply::finished, this, &Download::transferEnded);
}

void Download::bodyArrived() {
    const QByteArray chunk = m_reply->readAll();
    // An error page is not the package: it neither moves the progress bar nor is saved.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (chunk.isEmpty() || status < 200 || status >= 300)
        return;
    // workBegin is sent once per transfer, with the announced length or 0 when there is none.
    if (!m_begun) {
        m_begun = true;
        emit workBegin(qMax<qint64>(m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 0));
    }
    m_hash.addData(chunk);
    m_received += chunk.size();
    if (m_file->write(chunk) != chunk.size()) {
        qCInfo(lcUpdates) << "download cannot be written:" << m_file->errorString();
        // Aborting makes the reply finish with an error, which transferEnded turns into a failed
        // end.
        m_reply->abort();
        return;
    }
    emit work(m_received);
}

void Download::transferEnded() {
    m_reply->deleteLater();
    if (m_reply->error() != QNetworkReply::NoError) {
        qCInfo(lcUpdates) << "download failed:" << m_reply->errorString();
        return end(false);
    }
    // Bytes that arrived after the last readyRead are read here, so the count and the hash cover
    // the whole body.
    bodyArrived();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // A mismatch fails the download, for example 1048576 bytes announced and 1000000 received, and
    // the uncommitted file is dropped. With no header, the count stands as it is.
    if (length.isValid() && length.toLongLong() != m_received) {
        qCInfo(lcUpdates) << "download incomplete:" << m_received << "of" << length.toLongLong() << "bytes";
        return end(false);
    }
    if (!m_file->commit()) {
        qCInfo(lcUpdates) << "download cannot be saved:" << m_file->errorString();
        return end(false);
    }
    if (m_package == Package::Setup) {
        m_setupFile = m_file->fileName();
        m_setupDigest = m_hash.result();
    }
    // When no chunk began the progress (an empty body) or no length was announced, the maximum is
    // set to the bytes received, so the final work call fills the bar.
    if (!m_begun || !length.isValid())
        emit workBegin(m_received);
    emit work(m_received);
    end(true);
}

void Download::end(bool complete) {
    // Without a commit the temporary file goes away with its object.
    m_file.reset();
    // The reply is not deleted here, because each handler that reaches end has already scheduled
    // its deletion. Clearing both before the signal lets a receiver start the next download.
    m_reply = nullptr;
    emit finished(m_package, complete);
}

void Download::startInstaller() {
    // Only a completed setup download leaves a file to start; a call while the checksum is still
    // being fetched is ignored.
    if (m_setupFile.isEmpty() || m_checkingInstaller)
        return;
    m_checkingInstaller = true;
    QNetworkReply* reply = getText(*m_client, request(kSetupChecksumPath));
    connect(reply, &QNetworkReply::finished, this, [this, reply] { checksumArrived(reply); });
}

void Download::checksumArrived(QNetworkReply* reply) {
    reply->deleteLater();
    m_checkingInstaller = false;
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcUpdates) << "checksum not fetched:" << reply->errorString();
        return refuse(kept(QStringLiteral("Контрольная сумма установщика не получена с сервера.")));
    }
    const QByteArray published = parseChecksum(reply->readAll());
    if (published.isEmpty())
        return refuse(kept(QStringLiteral("Контрольная сумма установщика на сервере не читается.")));
    if (published != m_setupDigest)
        return refuse(kept(QStringLiteral("Контрольная сумма загруженного установщика не совпадает с опубликованной.")));

    // Started as a program of its own, without a shell, from its folder.
    QFile::setPermissions(m_setupFile, QFile::permissions(m_setupFile) | QFile::ExeOwner | QFile::ExeUser);
    // The owner execute bit is added first so the saved file can run; it starts with no arguments,
    // in its own folder, detached from this process.
    if (!QProcess::startDetached(m_setupFile, {}, QFileInfo(m_setupFile).absolutePath()))
        return refuse(kept(QStringLiteral("Установщик не запускается на этой системе.")));
    emit installerStarted();
}

void Download::refuse(const QString& reason) {
    qCWarning(lcUpdates) << "installer not started:" << reason;
    emit installerRefused(reason);
}

}  // namespace updates
