// memfloor: the least peak RSS of a program built on the program's stack. One window with one
// label, shown and painted (offscreen, as playerbench runs the program), then VmHWM is read
// from /proc/self/status and printed in MB of 1024 kB, as playerbench prints it. Built three
// times: memfloor-widgets is Qt 6 Widgets alone; memfloor-curl also starts libcurl as the
// engine does (curl_global_init), which with Debian's libcurl starts OpenSSL and libssh2 and
// maps their dependencies; memfloor-libs also loads every other library the program links
// (Qt Network and D-Bus, libpulse, libmpg123, libavutil, libswresample, xcb), each called
// once so that it is mapped and relocated, and uses none of them. None plays, opens
// PulseAudio or the session bus, or holds a catalog: every player on this stack weighs at
// least this much before it does any of that.
//
// Usage: QT_QPA_PLATFORM=offscreen memfloor-widgets | memfloor-curl | memfloor-libs

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <cstdio>

#ifdef MEMFLOOR_CURL
#include <curl/curl.h>
#endif

#ifdef MEMFLOOR_LIBS
#include <mpg123.h>
#include <pulse/version.h>
#include <xcb/xcb.h>

#include <QDBusMessage>
#include <QHostAddress>

extern "C" {
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
}
#endif

namespace {

// Long enough for the window to be exposed, painted and its fonts loaded.
constexpr int kSettleMs = 1500;

// VmHWM in kB; 0 when it cannot be read.
long peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(int(qstrlen("VmHWM:"))).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

#ifdef MEMFLOOR_LIBS
// One call into each library, so that none is left out of the link and each is loaded.
bool touchLibraries() {
    const QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/"), QStringLiteral("a.b"), QStringLiteral("c"));
    const QHostAddress loopback(QHostAddress::LocalHost);
    // Offscreen there is no X server: xcb hands back a connection in its error state.
    xcb_disconnect(xcb_connect(nullptr, nullptr));
    return message.type() == QDBusMessage::SignalMessage && loopback.isLoopback()
           && pa_get_library_version() != nullptr && mpg123_init() == MPG123_OK && avutil_version() != 0
           && swresample_version() != 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
#ifdef MEMFLOOR_CURL
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return 1;
#endif
#ifdef MEMFLOOR_LIBS
    if (!touchLibraries())
        return 1;
#endif
    QLabel label(QStringLiteral("Интернет радио Zarlo — a song title long enough to scroll"));
    label.show();
    int status = 0;
    QTimer::singleShot(kSettleMs, [&status] {
        const long peak = peakRssKb();
        if (peak <= 0)
            status = 1;
        else
            std::printf("peak RSS %.1f MB (VmHWM %ld kB)\n", double(peak) / 1024.0, peak);
        QApplication::quit();
    });
    const int result = app.exec();
    return status ? status : result;
}
