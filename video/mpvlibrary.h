#pragma once
// libmpv, loaded on first use. The player window exists from the program's start, but most
// listeners never play a video channel: linking libmpv would map it and the hundred-odd
// libraries it brings (FFmpeg, GPU drivers, audio servers) into every run. Only the client
// functions the player calls are resolved; mpv/client.h supplies their types.

#include <mpv/client.h>

#include <QString>

namespace video {

struct MpvLibrary {
    decltype(&mpv_client_api_version) clientApiVersion;
    decltype(&mpv_create) create;
    decltype(&mpv_initialize) initialize;
    decltype(&mpv_terminate_destroy) terminateDestroy;
    decltype(&mpv_set_option_string) setOptionString;
    decltype(&mpv_set_property_string) setPropertyString;
    decltype(&mpv_set_property) setProperty;
    decltype(&mpv_command_ret) commandRet;
    decltype(&mpv_free_node_contents) freeNodeContents;
    decltype(&mpv_request_log_messages) requestLogMessages;
    decltype(&mpv_wait_event) waitEvent;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&mpv_error_string) errorString;
};

// The library's functions, or null (with the reason in `error`) when libmpv is missing or of
// another major version. Loaded once and kept for the life of the process: mpv's threads
// and the libraries it loads cannot be unloaded safely.
const MpvLibrary* mpvLibrary(QString* error);

}  // namespace video
