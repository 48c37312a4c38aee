// The browser view's HTTP server: the page and its scripts, the mod folder's pictures, the event
// streams (server-sent events), the older timeline lines, and the page's requests, which it hands
// to the view hub.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "request_guard.h"

namespace httplib {
class Server;
}

namespace emu::view {

class ViewHub;

// Pages that may follow the run at once; one more is told so and gets no stream.
constexpr int kMostViewers = 64;

class ViewServer {
public:
    ViewServer();
    ~ViewServer();
    ViewServer(const ViewServer&) = delete;
    ViewServer& operator=(const ViewServer&) = delete;

    // Binds the address and port (0: a free port) and listens; connections wait in the queue
    // until Start. False, with the reason, when the address cannot be had (a port in use among
    // them: no other server shares it).
    bool Bind(const std::string& address, uint16_t port, std::string& error);
    uint16_t Port() const { return m_port; }
    // Serves the hub's session on a thread of its own until Stop.
    void Start(ViewHub& hub);
    void Stop();

private:
    void Route(ViewHub& hub);

    std::unique_ptr<httplib::Server> m_server;
    std::unique_ptr<RequestGuard> m_guard;
    std::thread m_thread;
    ViewHub* m_hub = nullptr;
    uint16_t m_port = 0;
    std::atomic<int> m_viewers{0};  // event streams open
};

}  // namespace emu::view
