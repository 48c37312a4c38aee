// What the browser view's server accepts. It listens on this machine, where every page open in
// the user's browser and every local process can reach it: a request must name the server's own
// address as its Host (a page of another site that rebinds its name to 127.0.0.1 does not), an
// action must come as JSON (a form or a text/plain post of another site cannot) and, when the
// browser tells where it comes from, from the view's own page.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace httplib {
struct Request;
}

namespace emu::view {

class RequestGuard {
public:
    // The address and port the server listens on.
    RequestGuard(const std::string& listenAddress, uint16_t port);

    // Why a request is refused whatever it asks for; empty when it is not.
    std::string WhyRefused(const httplib::Request& request) const;
    // Why an action (a request that changes the run) is refused; empty when it is not.
    std::string WhyActionRefused(const httplib::Request& request) const;

private:
    bool IsOwnHost(const std::string& host, const httplib::Request& request) const;

    std::set<std::string> m_hosts;  // "name:port", in lower case
    uint16_t m_port;
};

// The byte of the text that is a control character (a NUL included); npos when none is.
size_t ControlCharacterAt(const std::string& text);

}  // namespace emu::view
