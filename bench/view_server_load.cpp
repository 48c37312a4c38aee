// The browser view's server with many pages at once: corvane-sim --serve plays free patrol while
// VIEWERS pages follow its event stream and one more page stops reading; the page's requests are
// timed meanwhile. Prints how many viewers were held, how long the requests took and how large
// the first event a new page receives is, at the start and after a long stretch of the session.
//
//   view_server_load CORVANE_SIM [VIEWERS]      (bench/view_server.sh builds and runs it)
//
// Wall-clock times on a shared machine are noisy: it shows orders of magnitude (a request
// answered in a few milliseconds or not at all), not a figure to compare closely.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int Connect(uint16_t port, int receiveBuffer = 0) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    timeval wait{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

std::string EventsRequest(uint16_t port) {
    return "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// One request on a connection of its own; the status (0: no answer within 2 s) and the time taken.
struct Timed {
    int status = 0;
    double ms = 0;
};

Timed Request(uint16_t port, const std::string& path, const std::string& body) {
    const auto start = Clock::now();
    Timed timed;
    const int fd = Connect(port);
    if (fd < 0) return timed;
    std::string request = (body.empty() ? "GET " : "POST ") + path +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n";
    if (!body.empty())
        request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    std::string answer;
    char buffer[4096];
    if (SendAll(fd, request)) {
        ssize_t n = 0;
        while (answer.find("\r\n\r\n") == std::string::npos && (n = recv(fd, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, size_t(n));
    }
    close(fd);
    if (answer.rfind("HTTP/1.1 ", 0) == 0) timed.status = std::atoi(answer.c_str() + 9);
    timed.ms = MillisecondsSince(start);
    return timed;
}

// A page following the event stream: the size of its first event, and how much came after.
struct Viewer {
    int fd = -1;
    std::string head;  // the answer until its first event is whole
    size_t firstEvent = 0;
    size_t bytes = 0;
    bool ended = false;
};

// The first chunk of the stream's chunked answer is the first event.
void ReadFirstEvent(Viewer& viewer) {
    const size_t body = viewer.head.find("\r\n\r\n");
    if (body == std::string::npos) return;
    const size_t sizeEnd = viewer.head.find("\r\n", body + 4);
    if (sizeEnd == std::string::npos) return;
    const size_t size = std::strtoul(viewer.head.c_str() + body + 4, nullptr, 16);
    if (viewer.head.size() >= sizeEnd + 2 + size) viewer.firstEvent = size;
}

class Viewers {
public:
    explicit Viewers(uint16_t port) : m_port(port) {}
    ~Viewers() {
        m_stop = true;
        if (m_reader.joinable()) m_reader.join();
        for (Viewer& viewer : m_viewers) close(viewer.fd);
    }
    void Open(int count) {
        for (int i = 0; i < count; ++i) {
            Viewer viewer;
            viewer.fd = Connect(m_port);
            if (viewer.fd >= 0) SendAll(viewer.fd, EventsRequest(m_port));
            m_viewers.push_back(std::move(viewer));
        }
        m_reader = std::thread([this] { Read(); });
    }
    // Viewers that got their first event, the least and the most any of them received.
    void Count(int& held, size_t& least, size_t& most) {
        std::lock_guard<std::mutex> lock(m_mutex);
        held = 0;
        least = SIZE_MAX;
        most = 0;
        for (const Viewer& viewer : m_viewers) {
            if (viewer.firstEvent == 0 || viewer.ended) continue;
            ++held;
            least = std::min(least, viewer.bytes);
            most = std::max(most, viewer.bytes);
        }
    }

private:
    void Read() {
        std::vector<pollfd> fds;
        for (const Viewer& viewer : m_viewers) fds.push_back({viewer.fd, POLLIN, 0});
        char buffer[65536];
        while (!m_stop) {
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            for (size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                Viewer& viewer = m_viewers[i];
                const ssize_t n = recv(viewer.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n <= 0) {
                    viewer.ended = true;
                    fds[i].fd = -1;
                    continue;
                }
                viewer.bytes += size_t(n);
                if (viewer.firstEvent == 0) {
                    viewer.head.append(buffer, size_t(n));
                    ReadFirstEvent(viewer);
                }
            }
        }
    }

    uint16_t m_port;
    std::vector<Viewer> m_viewers;
    std::mutex m_mutex;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

// The size of the first event a page that connects now receives; 0 when none came.
size_t FirstEventSize(uint16_t port) {
    Viewer viewer;
    viewer.fd = Connect(port);
    if (viewer.fd < 0 || !SendAll(viewer.fd, EventsRequest(port))) return 0;
    char buffer[65536];
    const auto start = Clock::now();
    while (viewer.firstEvent == 0 && MillisecondsSince(start) < 5000) {
        const ssize_t n = recv(viewer.fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        viewer.head.append(buffer, size_t(n));
        ReadFirstEvent(viewer);
    }
    close(viewer.fd);
    return viewer.firstEvent;
}

// Whether the server has closed the connection: what is still buffered is read to the end.
bool EndedByServer(int fd) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) return true;
        if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

struct Latencies {
    std::vector<double> ms;
    int unanswered = 0;
};

void TimeRequests(uint16_t port, int count, Latencies& control, Latencies& action) {
    for (int i = 0; i < count; ++i) {
        // Neither changes the run: the speed it already has, and a tap on no widget (refused by
        // the simulation, as a page's tap on a widget just gone would be).
        const Timed speed = Request(port, "/api/control", R"({"command":"speed","speed":"1x"})");
        if (speed.status == 200)
            control.ms.push_back(speed.ms);
        else
            ++control.unanswered;
        const Timed tap = Request(port, "/api/action", R"({"action":"tap","widget":987654})");
        if (tap.status == 409)
            action.ms.push_back(tap.ms);
        else
            ++action.unanswered;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

void PrintLatencies(const char* name, Latencies& latencies) {
    std::sort(latencies.ms.begin(), latencies.ms.end());
    const size_t n = latencies.ms.size();
    if (n == 0) {
        std::printf("  %-34s no answer to any of %d\n", name, latencies.unanswered);
        return;
    }
    std::printf("  %-34s median %6.2f ms   95th %6.2f ms   most %6.2f ms   (%zu answered, %d not)\n", name,
                latencies.ms[n / 2], latencies.ms[std::min(n - 1, n * 95 / 100)], latencies.ms.back(), n,
                latencies.unanswered);
}

pid_t StartSimulator(const char* simulator, uint16_t& port) {
    int output[2];
    if (pipe(output) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        execl(simulator, simulator, "--serve", "--log", "all", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    std::string printed;
    char buffer[4096];
    const std::regex address("the browser view is at http://127\\.0\\.0\\.1:([0-9]+)/");
    std::smatch found;
    ssize_t n = 0;
    while (!std::regex_search(printed, found, address) && (n = read(output[0], buffer, sizeof buffer)) > 0)
        printed.append(buffer, size_t(n));
    if (found.empty()) return -1;
    port = static_cast<uint16_t>(std::stoi(found[1].str()));
    // The simulator's timeline goes on being printed; it is read and dropped.
    std::thread([fd = output[0]] {
        char drain[65536];
        while (read(fd, drain, sizeof drain) > 0) {}
        close(fd);
    }).detach();
    return child;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: view_server_load CORVANE_SIM [VIEWERS]\n");
        return 2;
    }
    const int viewerCount = argc > 2 ? std::atoi(argv[2]) : 50;
    uint16_t port = 0;
    const pid_t simulator = StartSimulator(argv[1], port);
    if (simulator < 0) {
        std::fprintf(stderr, "view_server_load: %s --serve printed no address\n", argv[1]);
        return 2;
    }
    std::this_thread::sleep_for(milliseconds(500));
    const size_t firstAtStart = FirstEventSize(port);

    Viewers viewers(port);
    viewers.Open(viewerCount);
    // One more page that stops reading: its connection takes only what its small buffers hold.
    const int stalled = Connect(port, 4096);
    SendAll(stalled, EventsRequest(port));
    std::this_thread::sleep_for(milliseconds(1500));

    Latencies control, action;
    TimeRequests(port, 50, control, action);
    int held = 0;
    size_t least = 0, most = 0;
    viewers.Count(held, least, most);

    // As fast as the simulation goes: many lines and changes, which fill the stalled page's buffers.
    Request(port, "/api/control", R"({"command":"speed","speed":"max"})");
    Latencies fastControl, fastAction;
    const auto fastStart = Clock::now();
    while (MillisecondsSince(fastStart) < 10000) TimeRequests(port, 1, fastControl, fastAction);
    Request(port, "/api/control", R"({"command":"pause"})");
    int heldFast = 0;
    size_t leastFast = 0, mostFast = 0;
    viewers.Count(heldFast, leastFast, mostFast);
    const bool stalledDropped = EndedByServer(stalled);
    const Timed lines = Request(port, "/api/timeline?before=1000000000&limit=1", "");
    const size_t firstLater = FirstEventSize(port);

    std::printf("view server, %d viewers and one that stops reading, free patrol with every log line\n", viewerCount);
    std::printf("  viewers held at 1x                 %d of %d (received %zu to %zu bytes each)\n", held, viewerCount,
                least, most);
    std::printf("  viewers held at full speed         %d of %d (received %zu to %zu bytes each)\n", heldFast,
                viewerCount, leastFast, mostFast);
    std::printf("  the page that stopped reading      %s\n",
                stalledDropped ? "dropped by the server" : "still connected");
    PrintLatencies("control at 1x", control);
    PrintLatencies("action at 1x", action);
    PrintLatencies("control at full speed", fastControl);
    PrintLatencies("action at full speed", fastAction);
    std::printf("  first event of a new page          %.1f KB at the start, %.1f KB after 10 s at full speed%s\n",
                double(firstAtStart) / 1024.0, double(firstLater) / 1024.0,
                lines.status == 200 ? "" : " (no /api/timeline)");

    close(stalled);
    kill(simulator, SIGTERM);
    int status = 0;
    waitpid(simulator, &status, 0);
    return 0;
}
