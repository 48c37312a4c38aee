#include "request_guard.h"

#include <algorithm>
#include <cctype>

#include <httplib.h>

namespace emu::view {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A host as a Host header writes it: an IPv6 address in brackets, the port after a colon.
std::string HostAndPort(const std::string& address, uint16_t port) {
    const bool ipv6 = address.find(':') != std::string::npos && address.front() != '[';
    return Lower(ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

// The media type of a Content-Type header, without its parameters ("; charset=utf-8").
std::string MediaType(const std::string& contentType) {
    std::string type = contentType.substr(0, contentType.find(';'));
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    type.erase(std::find_if_not(type.rbegin(), type.rend(), blank).base(), type.end());
    type.erase(type.begin(), std::find_if_not(type.begin(), type.end(), blank));
    return Lower(type);
}

}  // namespace

size_t ControlCharacterAt(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return i;
    }
    return std::string::npos;
}

RequestGuard::RequestGuard(const std::string& listenAddress, uint16_t port) : m_port(port) {
    for (const std::string& name : {std::string("127.0.0.1"), std::string("localhost"), listenAddress})
        m_hosts.insert(HostAndPort(name, port));
}

bool RequestGuard::IsOwnHost(const std::string& host, const httplib::Request& request) const {
    const std::string wanted = Lower(host);
    // Port 80 is left out of the header by browsers.
    const std::string withPort = m_port == 80 && wanted.find(':') == std::string::npos ? wanted + ":80" : wanted;
    if (m_hosts.count(withPort) != 0) return true;
    // Listening on every address (0.0.0.0), the one the connection came in on is the server's.
    return !request.local_addr.empty() && withPort == HostAndPort(request.local_addr, m_port);
}

std::string RequestGuard::WhyRefused(const httplib::Request& request) const {
    if (ControlCharacterAt(request.path) != std::string::npos) return "the path holds a control character";
    if (!request.has_header("Host")) return "the request names no Host";
    const std::string host = request.get_header_value("Host");
    if (!IsOwnHost(host, request)) return "the view answers only requests for its own address, not for " + host;
    if (request.has_header("Origin")) {
        const std::string origin = request.get_header_value("Origin");
        if (Lower(origin) != "http://" + Lower(host)) return "the view answers only its own page, not " + origin;
    }
    return "";
}

std::string RequestGuard::WhyActionRefused(const httplib::Request& request) const {
    std::string reason = WhyRefused(request);
    if (!reason.empty()) return reason;
    if (MediaType(request.get_header_value("Content-Type")) != "application/json")
        return "an action is sent as application/json";
    return "";
}

}  // namespace emu::view
