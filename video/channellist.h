#pragma once
// The list of video channels from the program's web host. The host's root is asked first,
// only to see whether it answers; then "/_TV_/prem_video.php" gives the list, an INI
// document that is kept for a moment as "video.txt" in the settings folder, read from there
// and deleted.
//
// The fetch runs on the GUI thread's event loop and never blocks it: the player window is
// usable (and empty) until the answer arrives.

#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace settings {
class IniFile;
}

namespace video {

struct Channel {
    QString name;
    QString address;

    friend bool operator==(const Channel&, const Channel&) = default;
};

// Time to connect, and the longest stall of an answer afterwards: an unreachable host must
// not keep the list waiting for long.
inline constexpr int kConnectTimeoutMs = 2500;
// A list of some hundred channels is a few kilobytes; a host sending more is not sending a
// channel list, and its answer is refused rather than held in memory.
inline constexpr qint64 kMaxListBytes = 1024 * 1024;
// Rows read from one document, whatever its "Count" says: far above any real list, and a
// document claiming two billion rows cannot fill memory with empty ones.
inline constexpr int kMaxChannels = 10000;

// The channels of a list document: section "RowCount", key "Count" holds the number of rows
// with the title row, so channels 1 to Count - 1 are read from section "Channel", keys
// "Name<i>" and "Url<i>"; a missing key reads as empty text, higher numbers are ignored.
QList<Channel> readChannelList(const settings::IniFile& document);

class ChannelList : public QObject {
    Q_OBJECT
public:
    explicit ChannelList(QObject* parent = nullptr);

    // Starts the fetch from `webHost` (a host name, optionally with ":port"). Once per list.
    void fetch(const QString& webHost);

    // Both requests were answered with status 200.
    bool loaded() const { return m_loaded; }
    bool finished() const { return m_finished; }
    const QList<Channel>& channels() const { return m_channels; }

signals:
    // The fetch has ended, with or without a list.
    void listFinished();

private:
    void request(const QString& path);
    void replyFinished(QNetworkReply* reply);
    void finish(const QByteArray& document);

    QNetworkAccessManager* m_network = nullptr;
    QString m_webHost;
    bool m_loaded = false;
    bool m_finished = false;
    QList<Channel> m_channels;
};

}  // namespace video
