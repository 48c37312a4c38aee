/*
 * Connects HTTP routes to the hub, the built-in page files and the pictures on disk. Bind comes
 * first, then Start, which registers the routes before its thread begins to listen, and Stop ends
 * both. The handlers run on the HTTP library's threads and hold a reference to the hub, so the hub
 * must outlive the serving. Requests for the simulation block their handler in Submit until an
 * answer or the time-out comes.
 */
#include "view_server.h"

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
// An idle event stream therefore sends a keep-alive comment about once a second.
constexpr std::chrono::milliseconds kStreamWait{1000};
constexpr size_t kLargestBody = 64 * 1024;

void SendJson(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

// A picture of the mod folder, named by its path inside it; nothing outside the folder is served.
bool ReadAsset(const std::string& root, const std::string& name, std::string& content, std::string& type,
               std::string& error) {
    const fs::path relative(name);
    if (root.empty()) {
        error = "the mod folder is not ready yet";
        return false;
    }
    if (name.empty() || relative.is_absolute() || name.find('\\') != std::string::npos) {
        error = "not a picture of the mod folder: " + name;
        return false;
    }
    // Whole path parts are compared, so "../a.png" is refused while "a..b.png" is allowed.
    for (const auto& part : relative)
        if (part == "..") {
            error = "not a picture of the mod folder: " + name;
            return false;
        }
    // The comparison is case-sensitive: ".PNG" is refused.
    const std::string extension = relative.extension().string();
    if (extension == ".png")
        type = "image/png";
    else if (extension == ".jpg" || extension == ".jpeg")
        type = "image/jpeg";
    else {
        error = "only pictures (.png, .jpg) are served: " + name;
        return false;
    }
    std::error_code code;
    const fs::path folder = fs::canonical(root, code);
    // canonical() resolves symbolic links, so the prefix test below sees where the file really
    // lies and not just how the request spelled it.
    const fs::path file = fs::canonical(folder / relative, code);
    // The slash at the end keeps a folder "/mods/a" from matching a file in "/mods/ab".
    const std::string prefix = folder.string() + "/";
    if (code || file.string().compare(0, prefix.size(), prefix) != 0 || !fs::is_regular_file(file)) {
        error = "no such picture in the mod folder: " + name;
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    content = bytes.str();
    return true;
}

}  // namespace

ViewServer::ViewServer() : m_server(std::make_unique<httplib::Server>()) {}

// Defined here because the header only declares httplib::Server, and unique_ptr needs the full
// type to delete it.
ViewServer::~ViewServer() { Stop(); }

bool ViewServer::Bind(const std::string& address, uint16_t port, std::string& error) {
    // The two calls report differently, one with the chosen port and the other with a bool, so
    // both are brought to a port number or a value below 1.
    const int bound =
        port == 0 ? m_server->bind_to_any_port(address) : (m_server->bind_to_port(address, port) ? port : -1);
    if (bound <= 0) {
        error =
            "cannot listen on " + address + ":" + std::to_string(port) + " (in use, or not an address of this machine)";
        return false;
    }
    m_port = static_cast<uint16_t>(bound);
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
    server.set_payload_max_length(kLargestBody);
    // Makes a handler for one page file. The name is captured by value because the handler runs
    // long after this function has returned.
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
    server.Get("/events", [&hub](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        // Each connection has its own cursor. It is shared with the provider, which the library
        // goes on calling after this handler returns.
        auto cursor = std::make_shared<StreamCursor>();
        response.set_chunked_content_provider("text/event-stream", [&hub, cursor](size_t, httplib::DataSink& sink) {
            const std::string events = hub.NextEvents(*cursor, kStreamWait);
            if (events.empty()) {
                sink.done();
                return false;
            }
            // A failed write, as when the browser has gone, returns false and ends the stream.
            return sink.write(events.data(), events.size());
        });
    });
    server.Get("/api/recording", [&hub](const httplib::Request&, httplib::Response& response) {
        const Reply reply = hub.Submit("recording", json::object(), kRequestTimeout);
        // A reply without a scenario is passed on as JSON, even with status 200.
        if (reply.status != 200 || !reply.body.contains("scenario")) {
            SendJson(response, reply.status, reply.body);
            return;
        }
        response.set_header("Content-Disposition", "attachment; filename=\"session.scn\"");
        response.set_content(reply.body["scenario"].get<std::string>(), "text/plain; charset=utf-8");
    });
    for (const std::string route : {"action", "control", "seek"}) {
        server.Post("/api/" + route, [&hub, route](const httplib::Request& request, httplib::Response& response) {
            // The false turns exceptions off: bad JSON gives a discarded value, tested next.
            json body = json::parse(request.body, nullptr, false);
            if (body.is_discarded() || !body.is_object()) {
                SendJson(response, 400, {{"error", "the request's body is not a JSON object"}});
                return;
            }
            const Reply reply = hub.Submit(route, std::move(body), kRequestTimeout);
            SendJson(response, reply.status, reply.body);
        });
    }
    server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        // Handlers that gave their own reason keep it; only an empty error response, such as an
        // unknown path, gets this text.
        if (!response.body.empty()) return;
        SendJson(response, response.status, {{"error", "nothing here: " + request.method + " " + request.path}});
    });
}

}  // namespace emu::view
