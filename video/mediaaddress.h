#pragma once
// Which channel addresses reach libmpv. The list comes from the network, and mpv opens far
// more than network streams: local files and folders, file descriptors, its own protocols
// (lavfi graphs, EDL, memory). An address from the list may only name a stream on a server.

#include <QString>

namespace video {

// The address as it is handed to mpv, or an empty string when it is refused: it must be an
// absolute URL with a host, of a streaming scheme (http, https, rtmp, rtmps, rtsp, rtsps).
// The scheme is written in lower case, as mpv matches it; the rest stays as it is.
QString playableAddress(const QString& address);

}  // namespace video
