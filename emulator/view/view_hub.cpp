#include "view_hub.h"

#include <algorithm>

namespace emu::view {

namespace {

// A page further behind than this many changes is sent the whole state again.
constexpr size_t kPatchesKept = 256;
// The timeline lines kept for pages that scroll back; a long run at full speed makes many.
constexpr size_t kLinesKept = 100000;

// The lines of [first, end) as a JSON array.
std::string LineArray(const std::deque<std::string>& lines, size_t first, size_t end) {
    std::string text = "[";
    for (size_t i = first; i < end; ++i) {
        if (i > first) text += ',';
        text += lines[i];
    }
    return text + "]";
}

}  // namespace

std::string SseEvent(const std::string& name, const std::string& data) {
    // The data is one line of JSON (dump() escapes newlines), so one data field carries it.
    return "event: " + name + "\ndata: " + data + "\n\n";
}

std::string JsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void ViewHub::SetAssetRoot(std::string folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_assetRoot = std::move(folder);
}

std::string ViewHub::AssetRoot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_assetRoot;
}

void ViewHub::Publish(const nlohmann::json& state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json patch = nlohmann::json::diff(m_state, state);
    if (patch.empty()) return;
    m_state = state;
    ++m_version;
    m_patches.emplace_back(m_version, JsonText(patch));
    if (m_patches.size() > kPatchesKept) m_patches.pop_front();
    m_changed.notify_all();
}

void ViewHub::AddLine(nlohmann::json line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    line["i"] = m_linesDropped + m_lines.size();
    m_lines.push_back(JsonText(line));
    if (m_lines.size() > kLinesKept) {
        m_lines.pop_front();
        ++m_linesDropped;
    }
    m_changed.notify_all();
}

bool ViewHub::TakeRequest(Request& request, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_requested.wait_for(lock, wait, [this] { return !m_requests.empty(); })) return false;
    request = std::move(m_requests.front());
    m_requests.pop_front();
    return true;
}

Reply ViewHub::Submit(const std::string& route, nlohmann::json body, std::chrono::milliseconds timeout) {
    std::future<Reply> answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Request request;
        request.route = route;
        request.body = std::move(body);
        // The future must be taken before the request is moved into the queue.
        answer = request.reply.get_future();
        m_requests.push_back(std::move(request));
    }
    m_requested.notify_one();
    // The mutex is free again by now; holding it while waiting would keep TakeRequest from ever
    // reaching the request.
    if (answer.wait_for(timeout) != std::future_status::ready)
        return {503, {{"error", "the simulation did not answer in time"}}};
    return answer.get();
}

std::string ViewHub::ResetEvent() const {
    const nlohmann::json head = {{"session", m_sessionId}, {"version", m_version}};
    std::string data = JsonText(head);
    data.pop_back();  // the closing brace: the state and the lines follow, already serialised
    data += ",\"state\":" + JsonText(m_state) + ",\"lines\":";
    // The latest lines that fit, each with a comma, the brackets and the event's own framing.
    const size_t framing = SseEvent("reset", "").size() + 3;
    size_t bytes = data.size() + framing;
    size_t first = m_lines.size();
    while (first > 0 && bytes + m_lines[first - 1].size() + 1 <= kFirstEventBytes) bytes += m_lines[--first].size() + 1;
    return SseEvent("reset", data + LineArray(m_lines, first, m_lines.size()) + "}");
}

std::string ViewHub::LinesBefore(size_t before, size_t limit) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t end = std::min(before, m_linesDropped + m_lines.size());
    if (end <= m_linesDropped) return "{\"lines\":[],\"first\":" + std::to_string(end) + "}";
    const size_t first = std::max(end - std::min({limit, kMostLinesAsked, end}), m_linesDropped);
    return "{\"lines\":" + LineArray(m_lines, first - m_linesDropped, end - m_linesDropped) +
           ",\"first\":" + std::to_string(first) + "}";
}

std::string ViewHub::NextEvents(StreamCursor& cursor, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (cursor.started) {
        m_changed.wait_for(lock, wait, [&] {
            return m_closed || m_version != cursor.version || m_linesDropped + m_lines.size() != cursor.lines;
        });
    }
    if (m_closed) return "";
    const bool behind = !m_patches.empty() && cursor.version + 1 < m_patches.front().first;
    if (!cursor.started || behind) {
        cursor.started = true;
        cursor.version = m_version;
        cursor.lines = m_linesDropped + m_lines.size();
        return ResetEvent();
    }
    std::string events;
    for (const auto& [version, patch] : m_patches) {
        if (version <= cursor.version) continue;
        events += SseEvent("patch", "{\"version\":" + std::to_string(version) + ",\"patch\":" + patch + "}");
    }
    cursor.version = m_version;
    const size_t total = m_linesDropped + m_lines.size();
    if (total != cursor.lines) {
        const size_t first = std::max(cursor.lines, m_linesDropped) - m_linesDropped;
        events += SseEvent("lines", LineArray(m_lines, first, m_lines.size()));
        cursor.lines = total;
    }
    return events.empty() ? ": still here\n\n" : events;
}

void ViewHub::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

}  // namespace emu::view
