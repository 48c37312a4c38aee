#include "view_server.h"

#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "page_files.h"
#include "view_hub.h"

namespace emu::view {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kRequestTimeout{10000};
constexpr std::chrono::milliseconds kStreamWait{1000};
constexpr size_t kLargestBody = 64 * 1024;
// The page's bodies are flat objects; anything much deeper is no request of it.
constexpr int kDeepestBody = 16;
// Each connection holds one of the server's threads while it is open, an event stream for as long
// as its page is: the streams are limited, and these threads are left for everything else.
constexpr size_t kRequestThreads = 32;

constexpr int kSendBuffer = 128 * 1024;

using HandlerResponse = httplib::Server::HandlerResponse;

void SendJson(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(JsonText(body), "application/json");
}

void SendError(httplib::Response& response, int status, const std::string& reason) {
    SendJson(response, status, {{"error", reason}});
}

// Without SO_REUSEPORT, which the library sets: with it a second server binds the same port and the
// kernel shares the page's connections out between the two runs. SO_REUSEADDR stays, so that a
// port just left is had again at once. The connections inherit a send buffer of a fixed size: a
// page that stops reading fills it within seconds, and the library's write time-out then drops
// it, instead of the kernel buffering megabytes for it first.
void ListenAlone(socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const int sendBuffer = kSendBuffer;
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
}

// A picture of the mod folder, named by its path inside it; nothing outside the folder is served,
// and nothing but pictures: the extension is that of the file actually opened.
bool ReadAsset(const std::string& root, const std::string& name, std::string& content, std::string& type,
               std::string& error) {
    const fs::path relative(name);
    if (root.empty()) {
        error = "the mod folder is not ready yet";
        return false;
    }
    if (name.empty() || relative.is_absolute() || name.find('\\') != std::string::npos ||
        ControlCharacterAt(name) != std::string::npos) {
        error = "not a picture of the mod folder: " + name;
        return false;
    }
    for (const auto& part : relative)
        if (part == "..") {
            error = "not a picture of the mod folder: " + name;
            return false;
        }
    std::error_code code;
    const fs::path folder = fs::canonical(root, code);
    const fs::path file = fs::canonical(folder / relative, code);
    const std::string prefix = folder.string() + "/";
    if (code || file.string().compare(0, prefix.size(), prefix) != 0 || !fs::is_regular_file(file)) {
        error = "no such picture in the mod folder: " + name;
        return false;
    }
    const std::string extension = file.extension().string();
    if (extension == ".png")
        type = "image/png";
    else if (extension == ".jpg" || extension == ".jpeg")
        type = "image/jpeg";
    else {
        error = "only pictures (.png, .jpg) are served: " + name;
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    content = bytes.str();
    return true;
}

// A whole number of a query parameter; the fallback when it is not given, false when it is no number.
bool NumberParameter(const httplib::Request& request, const char* name, size_t fallback, size_t& value) {
    if (!request.has_param(name)) {
        value = fallback;
        return true;
    }
    const std::string text = request.get_param_value(name);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The body of an action as a JSON object; false, with the reason, when it is none (or nested deeper
// than any of the page's).
bool ParseBody(const std::string& text, json& body, std::string& error) {
    bool tooDeep = false;
    body = json::parse(
        text,
        [&tooDeep](int depth, json::parse_event_t, json&) {
            if (depth > kDeepestBody) tooDeep = true;
            return !tooDeep;
        },
        false);
    if (tooDeep) {
        error = "the request's body is nested too deep";
        return false;
    }
    if (body.is_discarded() || !body.is_object()) {
        error = "the request's body is not a JSON object";
        return false;
    }
    return true;
}

// Holds one of the limited event streams for as long as it lives.
class ViewerSlot {
public:
    explicit ViewerSlot(std::atomic<int>& viewers) : m_viewers(viewers) {}
    ~ViewerSlot() { --m_viewers; }
    ViewerSlot(const ViewerSlot&) = delete;
    ViewerSlot& operator=(const ViewerSlot&) = delete;

private:
    std::atomic<int>& m_viewers;
};

}  // namespace

ViewServer::ViewServer() : m_server(std::make_unique<httplib::Server>()) {
    m_server->set_socket_options(ListenAlone);
    m_server->new_task_queue = [] { return new httplib::ThreadPool(kMostViewers + kRequestThreads); };
}

// Defined here because the header only declares httplib::Server, and unique_ptr needs the full
// type to delete it.
ViewServer::~ViewServer() { Stop(); }

bool ViewServer::Bind(const std::string& address, uint16_t port, std::string& error) {
    errno = 0;
    const int bound =
        port == 0 ? m_server->bind_to_any_port(address) : (m_server->bind_to_port(address, port) ? port : -1);
    if (bound <= 0) {
        // The library leaves the failed bind's reason behind.
        const std::string reason = errno != 0 ? std::strerror(errno) : "not an address of this machine";
        error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + reason;
        return false;
    }
    m_port = static_cast<uint16_t>(bound);
    m_guard = std::make_unique<RequestGuard>(address, m_port);
    return true;
}

void ViewServer::Start(ViewHub& hub) {
    m_hub = &hub;
    Route(hub);
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

void ViewServer::Stop() {
    // Closing the hub first wakes the streams waiting in NextEvents and lets them end, so the join
    // below need not wait on them. A second call, as from the destructor after an explicit Stop,
    // finds nothing left to do.
    if (m_hub) m_hub->Close();
    m_hub = nullptr;
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

void ViewServer::Route(ViewHub& hub) {
    httplib::Server& server = *m_server;
    const RequestGuard& guard = *m_guard;
    server.set_payload_max_length(kLargestBody);
    // Requests without a body are checked before they are routed. A post is checked by its route
    // once its body is read: refused unread, the body would be taken for the connection's next
    // request.
    server.set_pre_routing_handler([&guard](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "POST") return HandlerResponse::Unhandled;
        const std::string reason = guard.WhyRefused(request);
        if (reason.empty()) return HandlerResponse::Unhandled;
        SendError(response, ControlCharacterAt(request.path) != std::string::npos ? 400 : 403, reason);
        return HandlerResponse::Handled;
    });
    auto page = [](const std::string& name) {
        return [name](const httplib::Request&, httplib::Response& response) {
            std::string content, type;
            if (!PageFile(name, content, type)) {
                response.status = 404;
                return;
            }
            response.set_header("Cache-Control", "no-store");
            response.set_content(content, type);
        };
    };
    server.Get("/", page("index.html"));
    server.Get("/view.js", page("view.js"));
    server.Get("/view.css", page("view.css"));
    server.Get(R"(/asset/(.+))", [&hub](const httplib::Request& request, httplib::Response& response) {
        std::string content, type, error;
        if (!ReadAsset(hub.AssetRoot(), request.matches[1].str(), content, type, error)) {
            response.status = 404;
            response.set_content(error, "text/plain");
            return;
        }
        response.set_content(content, type);
    });
    server.Get("/events", [this, &hub](const httplib::Request&, httplib::Response& response) {
        if (++m_viewers > kMostViewers) {
            --m_viewers;
            SendError(response, 503, "the view has " + std::to_string(kMostViewers) + " pages open already");
            return;
        }
        auto slot = std::make_shared<ViewerSlot>(m_viewers);
        auto cursor = std::make_shared<StreamCursor>();
        response.set_header("Cache-Control", "no-store");
        // A page that stops reading fails the library's write time-out and is dropped; each stream
        // writes on its own thread, so the others go on meanwhile.
        response.set_chunked_content_provider("text/event-stream",
                                              [&hub, cursor, slot](size_t, httplib::DataSink& sink) {
                                                  const std::string events = hub.NextEvents(*cursor, kStreamWait);
                                                  if (events.empty()) {
                                                      sink.done();
                                                      return false;
                                                  }
                                                  return sink.write(events.data(), events.size());
                                              });
    });
    server.Get("/api/timeline", [&hub](const httplib::Request& request, httplib::Response& response) {
        size_t before = 0, limit = 0;
        if (!NumberParameter(request, "before", SIZE_MAX, before) ||
            !NumberParameter(request, "limit", kMostLinesAsked, limit)) {
            SendError(response, 400, "before and limit are whole numbers: the line's index and how many lines");
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content(hub.LinesBefore(before, limit), "application/json");
    });
    server.Get("/api/recording", [&hub](const httplib::Request&, httplib::Response& response) {
        const Reply reply = hub.Submit("recording", json::object(), kRequestTimeout);
        if (reply.status != 200 || !reply.body.contains("scenario")) {
            SendJson(response, reply.status, reply.body);
            return;
        }
        response.set_header("Content-Disposition", "attachment; filename=\"session.scn\"");
        response.set_content(reply.body["scenario"].get<std::string>(), "text/plain; charset=utf-8");
    });
    for (const std::string route : {"action", "control", "seek"}) {
        server.Post("/api/" + route,
                    [&hub, &guard, route](const httplib::Request& request, httplib::Response& response) {
                        const std::string refused = guard.WhyActionRefused(request);
                        if (!refused.empty()) {
                            SendError(response, 403, refused);
                            return;
                        }
                        json body;
                        std::string error;
                        if (!ParseBody(request.body, body, error)) {
                            SendError(response, 400, error);
                            return;
                        }
                        const Reply reply = hub.Submit(route, std::move(body), kRequestTimeout);
                        SendJson(response, reply.status, reply.body);
                    });
    }
    server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (!response.body.empty()) return;
        if (response.status == 413)
            SendError(response, 413, "the request's body is larger than " + std::to_string(kLargestBody) + " bytes");
        else if (response.status == 404)
            SendError(response, 404, "nothing here: " + request.method + " " + request.path);
        else
            SendError(response, response.status, "the request cannot be read");
    });
}

}  // namespace emu::view
