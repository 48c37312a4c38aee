// Where the simulation's thread and the HTTP server's threads meet. The simulation publishes the
// view's state, which goes out as JSON patches against the previous state (only what changed),
// and timeline lines, which go out as they come; the page's requests wait here until the
// simulation takes them between two frames and answers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace emu::view {

struct Reply {
    int status = 200;
    nlohmann::json body = nlohmann::json::object();
};

struct Request {
    std::string route;  // "action", "control", "recording", "seek"
    nlohmann::json body;
    std::promise<Reply> reply;
};

// Where one page's event stream has got to.
struct StreamCursor {
    bool started = false;
    uint64_t version = 0;
    size_t lines = 0;  // lines of the run sent or skipped so far, those dropped since included
};

// The first event a page receives holds the state and as many of the latest timeline lines as
// fit in this many bytes; the page asks for older lines as the user scrolls up to them.
constexpr size_t kFirstEventBytes = 64 * 1024;
// The most lines one request for older lines returns.
constexpr size_t kMostLinesAsked = 1000;

class ViewHub {
public:
    explicit ViewHub(std::string sessionId) : m_sessionId(std::move(sessionId)) {}

    // ---- the simulation's side ----
    void SetAssetRoot(std::string folder);
    void Publish(const nlohmann::json& state);
    // Adds the line's index in the session ("i", from 0) to it.
    void AddLine(nlohmann::json line);
    // Takes the oldest request waiting, after waiting up to `wait` for one; false when none came.
    bool TakeRequest(Request& request, std::chrono::milliseconds wait);

    // ---- the server's side ----
    // Queues the request and waits for the simulation's answer; a busy or gone simulation gets
    // a 503 after the time-out.
    Reply Submit(const std::string& route, nlohmann::json body, std::chrono::milliseconds timeout);
    // The next server-sent events for a page: a reset (the whole state and the latest lines) the
    // first time or when it fell behind, then patches and new lines. Waits up to `wait` for
    // something new; returns a comment line to keep the connection alive when nothing came.
    std::string NextEvents(StreamCursor& cursor, std::chrono::milliseconds wait);
    // {"lines": [...], "first": I}: up to `limit` (at most kMostLinesAsked) lines just before the
    // line of index `before`, the first of them of index I. Lines too old to be kept any more are
    // left out: no lines, and I is `before`, when none that old is kept.
    std::string LinesBefore(size_t before, size_t limit) const;
    std::string AssetRoot() const;
    // Wakes every waiting stream so that it ends (the server is stopping).
    void Close();

private:
    std::string ResetEvent() const;

    const std::string m_sessionId;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::condition_variable m_requested;
    nlohmann::json m_state = nlohmann::json::object();
    uint64_t m_version = 0;
    std::deque<std::pair<uint64_t, std::string>> m_patches;  // version -> the patch that made it
    std::deque<std::string> m_lines;                         // the latest lines, each serialised once
    size_t m_linesDropped = 0;                               // older lines, no longer kept
    std::deque<Request> m_requests;
    bool m_closed = false;
    std::string m_assetRoot;
};

// One server-sent event.
std::string SseEvent(const std::string& name, const std::string& data);
// JSON text of a value; bytes that are no UTF-8 (a text from elsewhere) become U+FFFD instead of
// failing.
std::string JsonText(const nlohmann::json& value);

}  // namespace emu::view
