#include "video/mediaaddress.h"

#include <QStringList>
#include <QUrl>

namespace video {

QString playableAddress(const QString& address) {
    static const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https"),
                                         QStringLiteral("rtmp"), QStringLiteral("rtmps"),
                                         QStringLiteral("rtsp"), QStringLiteral("rtsps")};
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    const QString scheme = url.scheme().toLower();
    // QUrl also reads "http:host" as scheme and path; only "scheme://host" is a stream.
    if (!kSchemes.contains(scheme) || !address.mid(scheme.size()).startsWith(QLatin1String("://")))
        return {};
    return scheme + address.mid(scheme.size());
}

}  // namespace video
