/*
 * Loads libmpv at run time through dlopen, resolves each client function it needs into an
 * MpvLibrary table and accepts the table only when the library reports client API major 2. The
 * outcome, a table or an error text, is computed once and kept for the process. Every call of
 * mpvLibrary then returns the same table, or null with the same error.
 */
#include "video/mpvlibrary.h"

#include <dlfcn.h>

#include <optional>

#include "video/log.h"

namespace video {
namespace {

// The soname of client API 2.x: the major version changes when the ABI does.
constexpr const char* kLibraryName = "libmpv.so.2";
// The reported version packs the major version into the high 16 bits and the minor into the low
// 16, so 0x00020003 reads as 2.3.
constexpr unsigned long kApiMajor = 2;

template <typename F>
bool resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

struct Loaded {
    std::optional<MpvLibrary> library;
    QString error;
};

Loaded load() {
    Loaded loaded;
    // RTLD_NOW resolves all of the library's symbols here, so a missing dependency fails at once
    // rather than at the first call. RTLD_LOCAL keeps its symbols out of later lookups.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror can return null, and the library name then stands as the error.
        const char* why = dlerror();
        loaded.error = QString::fromLocal8Bit(why ? why : kLibraryName);
        return loaded;
    }
    // Value-initialised, so every pointer not yet resolved is null.
    MpvLibrary f{};
    // The chain stops at the first missing function, and the error does not name it.
    const bool complete = resolve(library, "mpv_client_api_version", f.clientApiVersion) &&
                          resolve(library, "mpv_create", f.create) &&
                          resolve(library, "mpv_initialize", f.initialize) &&
                          resolve(library, "mpv_terminate_destroy", f.terminateDestroy) &&
                          resolve(library, "mpv_set_option_string", f.setOptionString) &&
                          resolve(library, "mpv_set_property_string", f.setPropertyString) &&
                          resolve(library, "mpv_set_property", f.setProperty) &&
                          resolve(library, "mpv_command_ret", f.commandRet) &&
                          resolve(library, "mpv_free_node_contents", f.freeNodeContents) &&
                          resolve(library, "mpv_request_log_messages", f.requestLogMessages) &&
                          resolve(library, "mpv_wait_event", f.waitEvent) &&
                          resolve(library, "mpv_set_wakeup_callback", f.setWakeupCallback) &&
                          resolve(library, "mpv_error_string", f.errorString);
    if (!complete) {
        loaded.error =
            QStringLiteral("%1 lacks a client function").arg(QLatin1String(kLibraryName));
        return loaded;  // left loaded: a library that cannot serve is not worth the risk of
                        // unloading
    }
    // For a library reporting 0x00030001, the shift gives 3, and the error reads "speaks client
    // API 3.1".
    if ((f.clientApiVersion() >> 16) != kApiMajor) {
        loaded.error = QStringLiteral("%1 speaks client API %2.%3")
                           .arg(QLatin1String(kLibraryName))
                           .arg(f.clientApiVersion() >> 16)
                           .arg(f.clientApiVersion() & 0xffff);
        return loaded;
    }
    loaded.library = f;
    return loaded;
}

}  // namespace

const MpvLibrary* mpvLibrary(QString* error) {
    // Loaded and resolved once, on the GUI thread's first call.
    static const Loaded loaded = [] {
        Loaded result = load();
        if (!result.library) qCWarning(lcVideo) << "video is unavailable:" << result.error;
        return result;
    }();
    if (!loaded.library) {
        if (error) *error = loaded.error;
        return nullptr;
    }
    // Points into the static, so the table stays valid for the rest of the run.
    return &*loaded.library;
}

}  // namespace video
