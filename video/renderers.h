#pragma once
// The renderer list of the player window and the mpv video output each entry selects. The
// entries keep the names listeners know; each maps to an output of the libmpv build here,
// from the overlay of old video cards to mpv's newest renderer. A trailing comma lets mpv
// fall back to its own choice when that output cannot start on the listener's machine, so a
// choice never leaves a channel without a picture; "NULL Video Renderer" draws nothing.

#include <array>

namespace video {

struct Renderer {
    const char* entry;        // UTF-8, as shown in the list
    const char* videoOutput;  // mpv's "vo"
};

inline constexpr std::array<Renderer, 6> kRenderers = {{
    {"VMR7 Windowed", "xv,"},                                // X video overlay
    {"VMR9 Windowed", "gpu,"},                               // OpenGL/Vulkan renderer
    {"VRM7 WindowLess", "x11,"},                             // software drawing into the window
    {"VMR9 WindowLess", "vaapi,"},                           // the video card draws its own frames
    {"Enhanced Video Renderer(Vista/7 Only)", "gpu-next,"},  // libplacebo renderer
    {"NULL Video Renderer", "null"},
}};

// Before any choice mpv picks the best output that starts here.
inline constexpr const char* kDefaultVideoOutput = "";

}  // namespace video
