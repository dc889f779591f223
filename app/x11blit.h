#pragma once
// Sends a widget's frames straight to its own X window, one PutImage request each, when the
// program runs on X. A frame painted through Qt instead (an update request, the backing
// store, its shared-memory flush and the round trip that follows) costs several times as
// much, and at the spectrum's hundred frames a second that was most of the program's CPU
// while it played with the main page shown.

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

class X11Blit {
public:
    // Null unless the program runs on X and the server takes pixels least significant byte
    // first, as QImage keeps them in memory.
    static std::unique_ptr<X11Blit> create();
    ~X11Blit();
    X11Blit(const X11Blit&) = delete;
    X11Blit& operator=(const X11Blit&) = delete;

    // Draws an RGB32 image at the window's origin, one pixel per pixel. False when the
    // window's pixels are not laid out as the image's (32 bits each, red, green and blue at
    // bits 16, 8 and 0) or the image exceeds one request; the caller then paints through Qt.
    bool put(WId window, const QImage& image);

private:
    explicit X11Blit(xcb_connection_t* connection);
    // Learns the window's depth and visual: two round trips, once per window.
    bool bind(WId window);

    xcb_connection_t* m_connection;
    WId m_window = 0;
    std::uint32_t m_gc = 0;
    std::uint8_t m_depth = 0;  // the graphics context's, and the window's once bound
    bool m_fits = false;
};
