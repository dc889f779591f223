#pragma once
// The service's channels, fixed in the program, and the composition of their stream
// addresses. The master index of a channel is its row in catalog() and its item in the master
// channel list; −1 stands for no catalog channel.

#include <QString>
#include <span>

namespace settings {
struct Hosts;
}

namespace stations {

struct Channel {
    // UTF-8 display name, unique: genre lists and favourites find a channel by it.
    const char* name;
    const char* mount128;  // path of the 128K stream on a stream server
    const char* mount22;   // path of the 22K stream (the 128K mount for single-stream channels)
};

inline constexpr int kChannelCount = 193;

// The master channel list's text before a channel is chosen.
inline constexpr const char* kDefaultChannelText = "KFC So Good Musik";

// All channels in master order.
std::span<const Channel> catalog();

// The master index of the channel with exactly this display name (case-sensitive), or −1.
int findChannel(const QString& name);

enum class Quality { K128, K22 };

// The mount of a channel at a quality; empty outside 0..192.
QString mount(int masterIndex, Quality q);

// "http://" + host.
QString serverPrefix(const QString& host);
// prefix + ":8000/" + mount; a prefix whose host already names a port ("http://h:1234",
// from a "host:port" setting) gets "/" + mount.
QString streamAddress(const QString& prefix, const QString& mount);

// The two texts the main window keeps for the tuner: the server prefix (Label7) and the
// current stream address (Label1).
struct AddressTexts {
    QString prefix;
    QString address;
};

// One composition of BuildAddress128K / BuildAddress22K. `current` holds the window's texts
// before the call; the result holds them after. A server index outside 0..2 (no server
// chosen) keeps the previous prefix; a master index outside 0..192 keeps the previous address.
AddressTexts composeAddress(const settings::Hosts& hosts, int serverIndex, int masterIndex,
                            Quality q, const AddressTexts& current);

}  // namespace stations
