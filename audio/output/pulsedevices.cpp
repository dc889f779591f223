/*
 * Lists the audio server's sinks through a private main loop and context, stepped by hand. It
 * connects, waits for the context to be ready, then sends two requests: the sink list and the
 * server info. A shared Query counts the replies still outstanding, and the loop runs until both
 * arrive or a two-second deadline passes. The sinks are sorted by index, and the one whose name
 * equals the server's default sink is marked.
 */
#include "audio/output/pulsedevices.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace audio::output {

namespace {

// A server that does not answer within this time is treated as absent.
constexpr auto kListTimeout = std::chrono::seconds(2);

// pending counts the requests still without a final callback; failed records that the sink list
// ended in an error.
struct Query {
    std::vector<std::pair<std::uint32_t, SinkInfo>> sinks;
    std::string defaultSink;
    int pending = 0;
    bool failed = false;
};

struct MainloopDeleter {
    void operator()(pa_mainloop* m) const { pa_mainloop_free(m); }
};
struct ContextDeleter {
    void operator()(pa_context* c) const {
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};

// Called once per sink with eol 0, then once more with eol nonzero. Only that last call lowers
// pending, and a negative eol means the list failed.
void onSink(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* q = static_cast<Query*>(user);
    if (eol != 0) {
        if (eol < 0) q->failed = true;
        --q->pending;
        return;
    }
    SinkInfo sink;
    sink.name = info->name ? info->name : "";
    // A sink with no description shows its name instead.
    sink.description = info->description ? info->description : sink.name;
    q->sinks.emplace_back(info->index, std::move(sink));
}

// Called once; a null info or a missing default name leaves defaultSink empty.
void onServer(pa_context*, const pa_server_info* info, void* user) {
    auto* q = static_cast<Query*>(user);
    if (info && info->default_sink_name) q->defaultSink = info->default_sink_name;
    --q->pending;
}

}  // namespace

std::vector<SinkInfo> listSinks() {
    std::unique_ptr<pa_mainloop, MainloopDeleter> loop(pa_mainloop_new());
    if (!loop) return {};
    // Declared after the loop, so it is destroyed first: the context disconnects before its main
    // loop is freed.
    std::unique_ptr<pa_context, ContextDeleter> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Zarlo radio"));
    // NOAUTOSPAWN keeps the call from starting a server; a server that is not running gives an
    // empty list.
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return {};

    // One deadline covers both the connect phase and the query phase, two seconds in all.
    const auto deadline = std::chrono::steady_clock::now() + kListTimeout;
    auto iterate = [&] {
        // The 10 ms prepare timeout (in microseconds) bounds each poll, so the deadline is passed
        // by at most one poll.
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Bounded poll, so a silent server cannot hold us past the deadline.
        if (pa_mainloop_prepare(loop.get(), 10'000) < 0 || pa_mainloop_poll(loop.get()) < 0 ||
            pa_mainloop_dispatch(loop.get()) < 0)
            return false;
        return true;
    };

    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY) break;
        // A failed or terminated context, or a deadline passed while connecting, gives an empty
        // list.
        if (!PA_CONTEXT_IS_GOOD(state) || !iterate()) return {};
    }
    Query query;
    // One count per request. A request that cannot be sent lowers the count itself, so the loop
    // does not wait for a reply that will never come.
    query.pending = 2;
    if (pa_operation* op = pa_context_get_sink_info_list(context.get(), onSink, &query))
        pa_operation_unref(op);
    else
        --query.pending;
    if (pa_operation* op = pa_context_get_server_info(context.get(), onServer, &query))
        pa_operation_unref(op);
    else
        --query.pending;
    while (query.pending > 0)
        if (!iterate()) return {};
    // A failed list gives nothing, even if some sinks had already arrived.
    if (query.failed) return {};

    std::sort(query.sinks.begin(), query.sinks.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SinkInfo> result;
    for (auto& [index, sink] : query.sinks) {
        // Compared by name, because the server info reports the default sink by name, not by
        // index.
        sink.isDefault = sink.name == query.defaultSink;
        result.push_back(std::move(sink));
    }
    return result;
}

}  // namespace audio::output
