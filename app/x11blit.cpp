/*
 * Puts QImage frames into an X window over the application's own xcb connection. create succeeds
 * only on X with a server that reads least significant byte first. put binds each new window once,
 * learning whether its depth, pixmap format and TrueColor visual store pixels as RGB32. It keeps
 * one graphics context and remakes it when the depth changes. Any mismatch makes put return false,
 * so the caller paints another way.
 */
#include "app/x11blit.h"

#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// xcb replies are allocated with malloc, and owning them this way frees them on every return path
// of bind.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

xcb_connection_t* applicationConnection() {
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool hasPixmapFormat(const xcb_setup_t* setup, std::uint8_t depth) {
    // The first format listed for the depth decides. Its pixels must take 32 bits, with rows
    // padded to 32 bits, which is the layout of a QImage RGB32 row.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    return false;
}

const xcb_visualtype_t* findVisual(const xcb_setup_t* setup, xcb_visualid_t id) {
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
             xcb_depth_next(&depth)) {
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
                 xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == id) return visual.data;
            }
        }
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<X11Blit> X11Blit::create() {
    xcb_connection_t* connection = applicationConnection();
    if (!connection || xcb_connection_has_error(connection)) return {};
    // put sends the image's bytes unchanged, so the server must read each 32-bit pixel least
    // significant byte first.
    if (xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return {};
    return std::unique_ptr<X11Blit>(new X11Blit(connection));
}

X11Blit::X11Blit(xcb_connection_t* connection) : m_connection(connection) {}

X11Blit::~X11Blit() {
    // The connection closes with the application; a graphics context left then goes with it.
    if (m_gc != 0 && applicationConnection() == m_connection)
        xcb_free_gc(m_connection, m_gc);
}

bool X11Blit::bind(WId window) {
    m_window = window;
    // m_window is set before any check, so a window that fails is not bound again on each frame.
    // put then refuses that window through m_fits.
    m_fits = false;
    const auto drawable = xcb_drawable_t(window);
    auto geometry = owned(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, drawable), nullptr));
    auto attributes = owned(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, xcb_window_t(window)), nullptr));
    if (!geometry || !attributes) return false;

    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const xcb_visualtype_t* visual = findVisual(setup, attributes->visual);
    const bool rgb32 = (geometry->depth == 24 || geometry->depth == 32)
                       && hasPixmapFormat(setup, geometry->depth) && visual
                       && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR
                       && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00
                       && visual->blue_mask == 0xff;
    if (!rgb32) return false;

    // A graphics context serves every drawable of its depth on the screen.
    if (m_gc == 0 || m_depth != geometry->depth) {
        if (m_gc != 0) xcb_free_gc(m_connection, m_gc);
        m_gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, m_gc, drawable, 0, nullptr);
        m_depth = geometry->depth;
    }
    m_fits = true;
    return true;
}

bool X11Blit::put(WId window, const QImage& image) {
    if (window == 0 || xcb_connection_has_error(m_connection)) return false;
    if (window != m_window) bind(window);
    if (!m_fits || image.format() != QImage::Format_RGB32
        || image.bytesPerLine() != image.width() * 4)
        return false;
    // The request's own header is six 4-byte units.
    const auto bytes = std::uint32_t(image.sizeInBytes());
    // Request lengths count 4-byte units. A 300x20 frame is 24000 bytes, or 6000 units plus 6, and
    // that total must not exceed the server's limit.
    if (bytes / 4 + 6 > xcb_get_maximum_request_length(m_connection)) return false;
    xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(window), m_gc,
                  std::uint16_t(image.width()), std::uint16_t(image.height()), 0, 0, 0, m_depth,
                  bytes, image.constBits());
    // Flushing sends the request now instead of leaving it in xcb's buffer.
    xcb_flush(m_connection);
    return true;
}
