#pragma once
// The update window's HTTP client: the release notes, the downloads of the portable package
// and the installer, and the installer's start.
//
// Nothing here waits for the network: every request answers through signals, so the windows
// stay responsive during a download. A download streams into a temporary file in the chosen
// folder and is renamed into place only when complete, so a cut connection never leaves a
// truncated package under the final name. The installer is started only when its SHA-256
// equals the checksum published beside it; otherwise it is kept, not started, and the
// listener is told why. The program is asked to end only once the installer has started.

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QSaveFile;

namespace updates {

class Download : public QObject {
    Q_OBJECT
public:
    enum class Package { Portable, Setup };
    Q_ENUM(Package)

    explicit Download(const QString& webHost, QObject* parent = nullptr);
    ~Download() override;

    // The size shown for a content length: whole KB, a half going to the even neighbour.
    static qint64 sizeInKb(qint64 bytes);
    // The SHA-256 in a published checksum file (64 hexadecimal digits, optionally followed by
    // a file name); empty when the text holds none.
    static QByteArray parseChecksum(const QByteArray& text);

    // Fetches the release notes: notesLoaded or notesFailed.
    void fetchNotes();

    // Downloads `package` into `folder` (created with its parents when missing): the size
    // query first (sizeKnown), then the transfer (workBegin, work), then finished. One
    // download at a time; a call while one runs is ignored.
    void start(Package package, const QString& folder);
    bool isRunning() const;

    // After a completed installer download: fetches the published checksum and starts the
    // installer when it matches (installerStarted), else installerRefused with the reason.
    void startInstaller();

signals:
    void notesLoaded(const QString& notes);
    void notesFailed(const QString& errorText);
    void sizeKnown(qint64 kilobytes);
    // The transfer's expected size in bytes (0 while unknown; a body of unknown length sets
    // it once complete, so a finished transfer always ends at its maximum).
    void workBegin(qint64 expected);
    void work(qint64 done);
    // complete: the file lies under its final name. A failure is not explained: nothing is
    // shown for it.
    void finished(updates::Download::Package package, bool complete);
    void installerStarted();
    void installerRefused(const QString& reason);

private:
    QNetworkRequest request(const char* path) const;
    void sizeArrived();
    void bodyArrived();
    void transferEnded();
    void end(bool complete);
    void checksumArrived(QNetworkReply* reply);
    void refuse(const QString& reason);

    QNetworkAccessManager* m_client;
    QString m_host;

    // The download under way.
    Package m_package = Package::Portable;
    QString m_folder;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    bool m_begun = false;
    qint64 m_received = 0;

    // The last completed installer download, and whether its start is being checked.
    QString m_setupFile;
    QByteArray m_setupDigest;
    bool m_checkingInstaller = false;
};

}  // namespace updates
