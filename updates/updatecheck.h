#pragma once
// The start-up update check: the release notes, then the published version text, compared
// exactly with the program's own. It never blocks: start() returns at once and the answer
// arrives as signals, so a slow or dead web host costs the start-up nothing. Until an answer
// says the version differs, the updates page stays hidden.

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace updates {

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        NewVersion,   // the published text differs in any way: the page is shown
        SameVersion,  // equal, exactly and with case
        Failed,       // no connection, time-out, HTTP error: nothing is reported
    };
    Q_ENUM(Outcome)

    explicit UpdateCheck(QObject* parent = nullptr);

    // Asks `webHost` and returns at once. One check per object.
    void start(const QString& webHost);

signals:
    // The notes arrived (before the version is asked for).
    void notesLoaded(const QString& notes);
    void finished(updates::UpdateCheck::Outcome outcome);

private:
    QNetworkRequest request(const char* path) const;
    void notesArrived(QNetworkReply* reply);
    void versionArrived(QNetworkReply* reply);
    void fail(QNetworkReply* reply);

    QNetworkAccessManager* m_client;  // the main window's HTTP client
    QString m_host;
};

}  // namespace updates
