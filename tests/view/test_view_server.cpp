// The browser view's server over real connections: what it refuses from other pages and
// processes, how many pages it serves at once, and that a port is never shared by two runs.
#include "view_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "view_hub.h"

#ifndef CORVANE_SIM
#define CORVANE_SIM ""
#endif

namespace emu::view {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// A client connection; reading gives up after a few seconds, so that a server that does not
// answer (or never ends its answer) fails the test instead of hanging it.
class Connection {
public:
    explicit Connection(uint16_t port) : m_socket(socket(AF_INET, SOCK_STREAM, 0)) {
        timeval wait{2, 0};
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Connection() { close(m_socket); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Send(const std::string& bytes) {
        size_t sent = 0;
        while (m_connected && sent < bytes.size()) {
            const ssize_t n = send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        return m_connected;
    }
    // Reads until `text` has arrived (or the connection ends); what arrived so far.
    std::string ReadUntil(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_received.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
               ReadSome()) {}
        return m_received;
    }
    std::string ReadToEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline && ReadSome()) {}
        return m_received;
    }

private:
    bool ReadSome() {
        char buffer[16384];
        const ssize_t n = recv(m_socket, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        m_received.append(buffer, size_t(n));
        return true;
    }

    int m_socket;
    bool m_connected = false;
    std::string m_received;
};

struct Answer {
    int status = 0;
    std::string body;
};

Answer ParseAnswer(const std::string& text) {
    Answer answer;
    if (text.rfind("HTTP/1.1 ", 0) == 0) answer.status = std::atoi(text.c_str() + 9);
    const size_t end = text.find("\r\n\r\n");
    if (end != std::string::npos) answer.body = text.substr(end + 4);
    return answer;
}

// Plays the simulation's part: answers every request that reaches it, and counts them by route.
class Simulation {
public:
    explicit Simulation(ViewHub& hub) : m_hub(hub), m_thread([this] { Run(); }) {}
    ~Simulation() {
        m_stop = true;
        m_thread.join();
    }
    std::map<std::string, int> Requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void Run() {
        while (!m_stop) {
            Request request;
            if (!m_hub.TakeRequest(request, milliseconds(20))) continue;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_requests[request.route];
            }
            request.reply.set_value({200, {{"done", request.route}}});
        }
    }

    ViewHub& m_hub;
    std::mutex m_mutex;
    std::map<std::string, int> m_requests;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class ViewServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("corvane-view-server-" + std::to_string(getpid()));
        fs::create_directories(folder / "assets");
        std::ofstream(folder / "settings.ini") << "SECRET_SETTING=1\n";
        std::ofstream(folder / "assets" / "badge.png") << "PNG picture";
        fs::create_symlink(folder / "settings.ini", folder / "assets" / "settings_link.png");
        hub.SetAssetRoot(folder.string());
        std::string error;
        ASSERT_TRUE(server.Bind("127.0.0.1", 0, error)) << error;
        port = server.Port();
        host = "127.0.0.1:" + std::to_string(port);
        server.Start(hub);
    }
    void TearDown() override {
        server.Stop();
        fs::remove_all(folder);
    }

    Answer Ask(const std::string& request) {
        Connection connection(port);
        EXPECT_TRUE(connection.Send(request));
        return ParseAnswer(connection.ReadToEnd());
    }

    fs::path folder;
    ViewHub hub{"session"};
    ViewServer server;
    Simulation simulation{hub};
    uint16_t port = 0;
    std::string host;
};

std::string Get(const std::string& path, const std::string& headers) {
    return "GET " + path + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n";
}

std::string Post(const std::string& path, const std::string& headers, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

TEST_F(ViewServerTest, HostileRequestsAreRefusedAndChangeNothing) {
    const std::string own = "Host: " + host + "\r\n";
    const std::string asJson = "Content-Type: application/json\r\n";
    const std::string pause = R"({"command":"pause"})";
    const std::string deep = R"({"command":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"another site's name rebound to this machine", Get("/", "Host: evil.example:" + std::to_string(port) + "\r\n"),
         403},
        {"the right name on another port", Get("/", "Host: 127.0.0.1:" + std::to_string(port + 1) + "\r\n"), 403},
        {"no Host at all", Get("/", ""), 403},
        {"the event stream for a rebound name", Get("/events", "Host: evil.example\r\n"), 403},
        {"the recording for a rebound name", Get("/api/recording", "Host: evil.example\r\n"), 403},
        {"an action from another site's page",
         Post("/api/control", own + asJson + "Origin: http://evil.example\r\n", pause), 403},
        {"an action from a page without an origin", Post("/api/control", own + asJson + "Origin: null\r\n", pause),
         403},
        {"an action from the page of another port",
         Post("/api/control", own + asJson + "Origin: http://127.0.0.1:" + std::to_string(port + 1) + "\r\n", pause),
         403},
        {"an action posted as text, as any page may", Post("/api/control", own + "Content-Type: text/plain\r\n", pause),
         403},
        {"an action posted as a form",
         Post("/api/action", own + "Content-Type: application/x-www-form-urlencoded\r\n", pause), 403},
        {"an action without a content type", Post("/api/seek", own, pause), 403},
        {"an action for a rebound name", Post("/api/control", "Host: evil.example\r\n" + asJson, pause), 403},
        {"a NUL ahead of a picture's extension", Get("/asset/settings.ini%00.png", own), 400},
        {"a NUL in a page's path", Get("/view.js%00", own), 400},
        {"a line break in the path", Get("/asset/assets/badge.png%0D%0AX-Injected:%201", own), 400},
        {"a control character in the path", Get("/asset/assets/badge%01.png", own), 400},
        {"an encoded climb out of the folder", Get("/asset/..%2Fsettings.ini", own), 404},
        {"an encoded climb with encoded dots", Get("/asset/assets/%2E%2E/%2E%2E/settings.ini", own), 404},
        {"a climb by backslashes", Get("/asset/assets%5C..%5Csettings.ini", own), 404},
        {"a file that is no picture", Get("/asset/settings.ini", own), 404},
        {"a picture's name for a file that is none", Get("/asset/assets/settings_link.png", own), 404},
        {"a path that is no UTF-8", Get("/%FF%FE", own), 404},
        {"a body nested deeper than any of the page's", Post("/api/control", own + asJson, deep), 400},
        {"a body larger than any of the page's", Post("/api/action", own + asJson, std::string(200 * 1024, ' ')), 413},
        {"a body that is no object", Post("/api/control", own + asJson, "[1]"), 400},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const Answer answer = Ask(test.request);
        EXPECT_EQ(answer.status, test.status) << answer.body;
        EXPECT_EQ(answer.body.find("SECRET"), std::string::npos) << answer.body;
        if (answer.status == 403 || answer.status == 400) {
            const json reason = json::parse(answer.body, nullptr, false);
            EXPECT_TRUE(reason.is_object() && reason.contains("error")) << answer.body;
        }
    }
    EXPECT_TRUE(simulation.Requests().empty()) << "a refused request reached the run";

    // The page's own requests still pass, from whichever of the server's names it was loaded.
    EXPECT_EQ(Ask(Get("/asset/assets/badge.png", "Host: localhost:" + std::to_string(port) + "\r\n")).body,
              "PNG picture");
    EXPECT_EQ(Ask(Post("/api/control",
                       own + "Content-Type: application/json; charset=utf-8\r\nOrigin: http://" + host + "\r\n", pause))
                  .status,
              200);
    EXPECT_EQ(Ask(Post("/api/action", own + asJson, R"({"action":"tap"})")).status, 200);
    EXPECT_EQ(simulation.Requests(), (std::map<std::string, int>{{"action", 1}, {"control", 1}}));
}

TEST_F(ViewServerTest, OlderTimelineLinesAreAskedForByIndex) {
    for (int line = 0; line < 3000; ++line) hub.AddLine({{"text", "line " + std::to_string(line)}});
    const std::string own = "Host: " + host + "\r\n";

    const json page = json::parse(Ask(Get("/api/timeline?before=2500&limit=3", own)).body);
    EXPECT_EQ(page["first"], 2497);
    ASSERT_EQ(page["lines"].size(), 3u);
    EXPECT_EQ(page["lines"][0]["i"], 2497);
    EXPECT_EQ(page["lines"][2]["text"], "line 2499");

    const json capped = json::parse(Ask(Get("/api/timeline?before=2500&limit=5000", own)).body);
    EXPECT_EQ(capped["lines"].size(), kMostLinesAsked);
    EXPECT_EQ(capped["first"], 1500);
    const json start = json::parse(Ask(Get("/api/timeline?before=2&limit=10", own)).body);
    EXPECT_EQ(start, json::parse(R"({"first":0,"lines":[{"i":0,"text":"line 0"},{"i":1,"text":"line 1"}]})"));

    for (const char* bad : {"before=-1", "before=x&limit=3", "before=10&limit=", "limit=1e3"})
        EXPECT_EQ(Ask(Get(std::string("/api/timeline?") + bad, own)).status, 400) << bad;
}

// Each page's stream holds a connection for as long as it is open; the library's threads are
// not all theirs, so the page's requests are answered whatever the streams do.
TEST_F(ViewServerTest, ManyViewersAtOnceAndTheRequestsStillAnswered) {
    hub.Publish({{"frame", 1}});
    const std::string events = Get("/events", "Host: " + host + "\r\n");
    std::vector<std::unique_ptr<Connection>> viewers;
    for (int i = 0; i < kMostViewers; ++i) {
        viewers.push_back(std::make_unique<Connection>(port));
        ASSERT_TRUE(viewers.back()->Send(events));
        ASSERT_NE(viewers.back()->ReadUntil("event: reset").find("event: reset"), std::string::npos) << "viewer " << i;
    }
    const Answer oneTooMany = Ask(events);
    EXPECT_EQ(oneTooMany.status, 503);
    EXPECT_NE(oneTooMany.body.find("pages open already"), std::string::npos) << oneTooMany.body;

    const std::string own = "Host: " + host + "\r\nContent-Type: application/json\r\n";
    EXPECT_EQ(Ask(Post("/api/control", own, R"({"command":"pause"})")).status, 200);
    EXPECT_EQ(Ask(Get("/view.js", own)).status, 200);
    EXPECT_EQ(Ask(Get("/api/timeline?before=1", own)).status, 200);

    // Every viewer is sent what changes.
    hub.Publish({{"frame", 2}});
    for (auto& viewer : viewers) EXPECT_NE(viewer->ReadUntil("event: patch").find("event: patch"), std::string::npos);

    // A page that leaves makes room for another.
    viewers.pop_back();
    bool admitted = false;
    for (int attempt = 0; attempt < 100 && !admitted; ++attempt) {
        Connection late(port);
        late.Send(events);
        admitted = late.ReadUntil("\r\n\r\n").rfind("HTTP/1.1 200", 0) == 0;
        if (!admitted) std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_TRUE(admitted);
}

TEST(ViewServerPort, ASecondServerCannotHaveAPortInUse) {
    ViewServer first;
    std::string error;
    ASSERT_TRUE(first.Bind("127.0.0.1", 0, error)) << error;
    ViewServer second;
    EXPECT_FALSE(second.Bind("127.0.0.1", first.Port(), error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

// corvane-sim --serve PORT with the port taken ends at once with status 2 and says why.
TEST(ViewServerPort, TheSimulatorStopsWithTheReasonWhenItsPortIsTaken) {
    ViewServer first;
    std::string error;
    ASSERT_TRUE(first.Bind("127.0.0.1", 0, error)) << error;
    const std::string port = std::to_string(first.Port());

    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(output[0]);
        alarm(30);  // a simulator that started serving after all is ended, and fails the test
        execl(CORVANE_SIM, CORVANE_SIM, "--serve", port.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    std::string printed;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(output[0], buffer, sizeof buffer)) > 0) printed.append(buffer, size_t(n));
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << printed;
    EXPECT_EQ(WEXITSTATUS(status), 2) << printed;
    EXPECT_NE(printed.find("cannot listen on 127.0.0.1:" + port + ": Address already in use"), std::string::npos)
        << printed;
}

}  // namespace
}  // namespace emu::view
