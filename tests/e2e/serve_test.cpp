// stallscan --serve end to end: the built program scans a copy of the demo print system through
// real runs of the stand-in tool and serves it on a free loopback port; the tests read the API,
// the metrics and the health check with an HTTP client, change the model, load it with many
// clients, and end it with signals. POSIX only.

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

#include "e2e/e2e_support.h"
#include "diag/clock.h"
#include "run/json_report.h"
#include "serve/metrics.h"
#include "serve/serve.h"
#include "support/fake_source.h"
#include "support/started_program.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e;
using Json = nlohmann::json;
namespace serve = stallscan::serve;

// A printer name that needs escaping as a metrics label value.
const std::string kOddPrinter = "lp-\"quote\\back";

// A running stallscan --serve over its own copy of the demo model (plus a job that asks for
// kOddPrinter), installed as an Installation, with the tool's runs logged.
class Served : public Installation {
  public:
    explicit Served(const std::vector<std::string>& options,
                    std::map<std::string, std::string> env = {},
                    const std::vector<std::string>& specs = {"demo:", "nightly:"}) {
        const fs::path base = FreshDir("serve");
        fs::copy(kDemoData, base / "model", fs::copy_options::recursive);
        WriteFile(base / "model" / "jobs" / "demo-950.txt",
                  "server = demo\njob-identifier = 950\njob-name = odd\n"
                  "current-job-state = pending\nassigned-queue = q-office\n"
                  "physical-printers-requested = " +
                      kOddPrinter + "\n[document 1]\noctet-count = 9\n");
        Create(base, base / "model");
        env["KVLS_LOG"] = (base / "runs.log").string();
        std::vector<std::string> args = {"--serve"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), specs.begin(), specs.end());
        run_.emplace(args, Env(env), -1);
        announced_ = test_os::Started::ReadFor(run_->Out(), test_os::Scaled(30s), "/\n");
        std::smatch port;
        if (std::regex_search(announced_, port, std::regex(R"(serving on http://\S+:(\d+)/)"))) {
            port_ = std::stoi(port[1]);
        }
    }
    ~Served() {
        if (run_->Pid() > 0) {
            ::kill(run_->Pid(), SIGTERM);
            run_->Wait();
        }
        Remove();
    }

    int Port() const { return port_; }
    const std::string& Announced() const { return announced_; }
    test_os::Started& Process() { return *run_; }
    size_t Runs() const { return ReadLines(Base() / "runs.log").size(); }

    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(10s);
        client.set_read_timeout(30s);
        return client;
    }
    // The body of a GET that must answer 200.
    std::string Get(const std::string& path) const {
        const auto result = Client().Get(path);
        EXPECT_TRUE(result && result->status == 200)
            << path << ": " << (result ? result->body : httplib::to_string(result.error()));
        return result ? result->body : "";
    }
    // The scan, once one has finished after `after` (an ISO time; empty: any).
    Json ScanAfter(const std::string& after = "", std::chrono::seconds wait = 60s) const {
        const auto end = std::chrono::steady_clock::now() + test_os::Scaled(wait);
        while (std::chrono::steady_clock::now() < end) {
            if (auto result = Client().Get("/api/v1/scan"); result && result->status == 200) {
                Json scan = Json::parse(result->body);
                if (scan["started"].get<std::string>() > after) {
                    return scan;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "no scan finished in time";
        return {};
    }

  private:
    std::optional<test_os::Started> run_;
    std::string announced_;
    int port_ = 0;
};

// The value of the metric line `name{labels}`, or -1.
double Metric(const std::string& metrics, const std::string& series) {
    std::istringstream lines(metrics);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(series + " ")) {
            return std::stod(line.substr(series.size() + 1));
        }
    }
    return -1;
}

// The API holds the command line's reports job for job; the metrics count them (jobs by problem
// code once per job, by printer requested or possible, by server, and the blocked jobs), with
// label values escaped; the page and its parts are served; other paths and methods are refused.
// Then 1,000 requests from 50 clients at once: each gets 200 or 503 in a bounded time, and the
// tool runs only for the scan.
TEST(Serve, ApiAndMetricsMatchTheCommandLineAndManyClientsStartNoListings) {
    Served served({"--listen", "127.0.0.1:0", "--interval", "3600"});
    ASSERT_GT(served.Port(), 0) << served.Announced();
    served.ScanAfter();
    const Json expected = Json::parse(served.Normal({"--json", "demo:", "nightly:"}).out);
    const Json api = Json::parse(served.Get("/api/v1/jobs"));
    EXPECT_EQ(api["schema"], expected["schema"]);
    EXPECT_FALSE(api["scanTime"].get<std::string>().empty());
    EXPECT_EQ(api["jobs"], expected["jobs"]);
    for (const char* field : {"version", "complete", "servers"}) {  // the run around the jobs
        EXPECT_EQ(api[field], expected[field]) << field;
    }

    std::map<std::string, std::map<std::string, int>> by;  // "reason", "printer", "server"
    int blocked = 0;
    for (const Json& job : expected["jobs"]) {
        ++by["server"][job["server"]];
        const bool requested = !job["requestedPrinters"].empty();
        for (const Json& printer : job[requested ? "requestedPrinters" : "printers"]) {
            ++by["printer"][printer];
        }
        std::set<std::string> codes;
        for (const Json& message : job["messages"]) {
            if (message["severity"] == "problem") {
                codes.insert(message["code"]);
            }
        }
        for (const std::string& code : codes) {
            ++by["reason"][code];
        }
        blocked += codes.empty() ? 0 : 1;
    }
    const std::string metrics = served.Get("/metrics");
    const Json scan = Json::parse(served.Get("/api/v1/scan"));
    EXPECT_EQ(scan["jobs"], expected["jobs"].size());
    EXPECT_EQ(Metric(metrics, "stallscan_blocked_jobs"), blocked);
    EXPECT_EQ(scan["blocked"], blocked);
    EXPECT_EQ(Metric(metrics, "stallscan_scans_total"), 1);
    const size_t runs = served.Runs();
    EXPECT_EQ(Metric(metrics, "stallscan_listing_runs_total"), runs);
    for (const auto& [family, name, label] :
         {std::tuple{"reason", "stallscan_jobs_with_problem", "code"},
          {"printer", "stallscan_printer_waiting_jobs", "printer"},
          {"server", "stallscan_waiting_jobs", "server"}}) {
        EXPECT_FALSE(by[family].empty()) << family;
        for (const auto& [value, count] : by[family]) {
            EXPECT_EQ(Metric(metrics, std::string(name) + "{" + label + "=\"" +
                                          serve::EscapeLabel(value) + "\"}"),
                      count)
                << family << " " << value;
        }
    }
    EXPECT_NE(metrics.find("stallscan_printer_waiting_jobs{printer=\"lp-\\\"quote\\\\back\"} 1\n"),
              std::string::npos)
        << metrics;
    EXPECT_EQ(Metric(metrics, "stallscan_last_scan_success"), 1);

    EXPECT_NE(served.Get("/").find("<table id=\"jobs\">"), std::string::npos);
    EXPECT_NE(served.Get("/page.js").find("textContent"), std::string::npos);
    EXPECT_EQ(served.Get("/healthz"), "ok\n");
    httplib::Client client = served.Client();
    EXPECT_EQ(client.Get("/api/v2/jobs")->status, 404);
    EXPECT_GE(client.Get("/../etc/passwd")->status, 400);
    for (const auto& refused : {client.Post("/api/v1/jobs", "{}", "application/json"),
                                client.Delete("/"), client.Options("/healthz")}) {
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 405);
        EXPECT_EQ(refused->get_header_value("Allow"), "GET, HEAD");
    }
    // Refused before its body is read: the client's writes then fail (EPIPE, not SIGPIPE).
    ::signal(SIGPIPE, SIG_IGN);
    const auto large = client.Post("/api/v1/jobs", std::string(1 << 20, 'x'), "text/plain");
    EXPECT_TRUE(!large || large->status == 405) << large->status;
    const auto head = client.Head("/api/v1/jobs");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    const auto icon = client.Get("/favicon.ico");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->get_header_value("Content-Type"), "image/svg+xml");
    EXPECT_TRUE(icon->body.starts_with("<svg"));

    std::atomic<int> ok = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < 50; ++c) {
        clients.emplace_back([&, c] {
            const char* paths[] = {"/api/v1/jobs", "/metrics", "/", "/api/v1/scan", "/healthz"};
            for (int r = 0; r < 20; ++r) {
                const auto start = std::chrono::steady_clock::now();
                const auto result = served.Client().Get(paths[(c + r) % 5]);
                EXPECT_LT(std::chrono::steady_clock::now() - start, test_os::Scaled(30s));
                ASSERT_TRUE(result && (result->status == 200 || result->status == 503));
                ok += result->status == 200 ? 1 : 0;
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_GT(ok, 0);
    EXPECT_EQ(served.Runs(), runs);
    EXPECT_EQ(Metric(served.Get("/metrics"), "stallscan_scans_total"), 1);
}

// A change in the print system (a printer resumed) shows in the next scan; a request during a slow
// scan is answered at once from the previous one.
TEST(Serve, TheNextScanShowsAChangeAndRequestsNeverWaitForAScan) {
    Served served({"--listen", "127.0.0.1:0", "--interval", "1", "-j", "1", "--no-cache"},
                  {{"KVLS_FAULT", "sleep:0.05"}});
    ASSERT_GT(served.Port(), 0) << served.Announced();
    const Json first = served.ScanAfter();
    ASSERT_GT(first["durationSeconds"].get<double>(), 2.0);  // ~60 listings of 50 ms each
    const std::string paused = "stallscan_jobs_with_problem{code=\"printer-paused\"}";
    EXPECT_EQ(Metric(served.Get("/metrics"), paused), 1);  // demo:7, on lp-paused

    // The second scan runs now; requests meanwhile get the first at once: in far less time than
    // the rest of that scan, which a request that waited for it would take.
    const auto half_scan = std::chrono::duration<double>(first["durationSeconds"]) / 2;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const Json scan = Json::parse(served.Get("/api/v1/scan"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, half_scan);
        EXPECT_EQ(scan["jobs"], first["jobs"]);
    }

    const fs::path printer = served.Base() / "model" / "printers" / "lp-paused.txt";
    std::string model = ReadFile(printer);
    model.replace(model.find("printer-state = paused"), 22, "printer-state = idle");
    const auto changed = std::chrono::system_clock::now();
    WriteFile(printer, model);
    served.ScanAfter(stallscan::run::Rfc3339(changed + 1s), 120s);
    EXPECT_EQ(Metric(served.Get("/metrics"), paused), 0);  // seen once: 0 now, not gone
}

// Without --listen it listens on 127.0.0.1 at the default port, which a second one cannot share;
// with --token-file everything but the health check needs the secret, as a bearer token or a
// Basic password.
TEST(Serve, LoopbackByDefaultAndTheSecretGuardsTheData) {
    {
        Served served({"--interval", "3600"});
        if (served.Port() == 0 && served.Announced().find("cannot listen") != std::string::npos) {
            GTEST_SKIP() << "the default port is taken: " << served.Announced();
        }
        ASSERT_EQ(served.Port(), serve::kDefaultPort) << served.Announced();
        // local_address rem_address st: 0A is LISTEN, here on 127.0.0.1 alone.
        char listening[40];
        std::snprintf(listening, sizeof listening, " 0100007F:%04X 00000000:0000 0A ",
                      serve::kDefaultPort);
        const std::string sockets = ReadFile("/proc/net/tcp");
        EXPECT_NE(sockets.find(listening), std::string::npos) << sockets;
        const auto second =
            test_os::RunProgram(STALLSCAN_PATH, {"--serve", "demo:"}, served.Env({}), 30000);
        EXPECT_EQ(second.exit_code, 2) << second.err;
        EXPECT_NE(second.err.find("cannot listen on 127.0.0.1 port 9631"), std::string::npos);
    }
    const fs::path secret = FreshDir("serve-secret") / "token";
    WriteFile(secret, "s3cret token\n");
    Served served({"--listen", "[::1]:0", "--interval", "3600", "--token-file", secret.string()});
    fs::remove_all(secret.parent_path());
    if (served.Port() == 0 && served.Announced().find("cannot listen") != std::string::npos) {
        GTEST_SKIP() << "no IPv6 loopback here: " << served.Announced();
    }
    ASSERT_GT(served.Port(), 0) << served.Announced();
    httplib::Client client("::1", served.Port());
    for (const char* path : {"/", "/api/v1/jobs", "/api/v1/scan", "/metrics"}) {
        const auto refused = client.Get(path);
        ASSERT_TRUE(refused) << path;
        EXPECT_EQ(refused->status, 401) << path;
        EXPECT_NE(refused->get_header_value("WWW-Authenticate").find("Basic"), std::string::npos);
    }
    EXPECT_EQ(client.Get("/api/v1/jobs", {{"Authorization", "Bearer wrong"}})->status, 401);
    client.set_basic_auth("anyone", "wrong");
    EXPECT_EQ(client.Get("/")->status, 401);
    EXPECT_NE(client.Get("/healthz")->status, 401);
    // The data, or before the first scan has finished, 503.
    const int status =
        client.Get("/api/v1/jobs", {{"Authorization", "Bearer s3cret token"}})->status;
    EXPECT_TRUE(status == 200 || status == 503) << status;
    client.set_basic_auth("anyone", "s3cret token");
    EXPECT_EQ(client.Get("/")->status, 200);
    // The scheme in any letter case.
    httplib::Client plain("::1", served.Port());
    EXPECT_EQ(plain.Get("/", {{"Authorization", "bearer s3cret token"}})->status, 200);
    EXPECT_EQ(plain.Get("/", {{"Authorization", "BASIC eDpzM2NyZXQgdG9rZW4="}})->status, 200);  // x:s3cret token
    EXPECT_EQ(plain.Get("/", {{"Authorization", "BEARERs3cret token"}})->status, 401);
}

// Before the first scan the API answers 503 with Retry-After and the page loads; SIGTERM then ends
// the mode at once with status 0, and no listing tool is left.
TEST(Serve, SigtermEndsItCleanlyAlsoInTheFirstScan) {
    Served served({"--listen", "127.0.0.1:0"}, {{"KVLS_FAULT", "hang"}});
    ASSERT_GT(served.Port(), 0) << served.Announced();
    // The first listing, the job list, has started and hangs.
    ASSERT_TRUE(test_os::WaitUntil([&] { return served.Runs() == 1; }, test_os::Scaled(30s)));
    const auto waiting = served.Client().Get("/api/v1/jobs");
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->status, 503);
    EXPECT_EQ(waiting->get_header_value("Retry-After"), "5");
    EXPECT_EQ(waiting->body, "{\"error\":\"the first scan has not finished yet\"}\n");
    EXPECT_EQ(served.Client().Get("/")->status, 200);
    EXPECT_EQ(served.Client().Get("/healthz")->status, 503);
    ::kill(served.Process().Pid(), SIGTERM);
    EXPECT_EQ(served.Process().WaitAtMost(10s), 0);
    EXPECT_EQ(test_os::ProcessesOf(served.Tool()), 0);
}

// A loopback connection to `port` that has sent `request`.
int Connect(int port, const std::string& request = "") {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    return fd;
}

// True once the server has closed `fd` (end of file, or reset), within `limit`; what arrives
// before is dropped.
bool ClosedWithin(int fd, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max(0ms, left).count())) > 0 &&
            ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
            return true;
        }
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// A print system whose tools name the server as "printhost:631".
class NamedFake : public fake::FakeSource {
  public:
    std::string ServerForCommands() const override { return "printhost:631"; }
};

// Serve() in this process, over a print system whose one server, "demo", has no waiting job
// unless `fill` gives it some.
class LocalServe {
  public:
    explicit LocalServe(serve::ServeSettings settings,
                        const std::function<void(fake::FakeSource&)>& fill = {})
        : settings_(std::move(settings)) {
        source_.AddJobList("demo", {});
        source_.Add(fake::ObjectClass::kServer, "demo",
                    {{"server-name", "demo"}, {"server-state", "idle"}});
        if (fill) {
            fill(source_);
        }
        settings_.specs = {"demo:"};
        settings_.port = 0;
        std::promise<int> port;
        settings_.listening = [&port](int p) { port.set_value(p); };
        serving_ = std::jthread(
            [this](std::stop_token stop) { serve::Serve(settings_, source_, stop, err_); });
        port_ = port.get_future().get();
    }
    int Port() const { return port_; }
    fake::FakeSource& Source() { return source_; }
    // The status line and body of GET `path` on a connection of its own.
    std::string Get(const std::string& path) const {
        const int fd = Connect(port_, "GET " + path + " HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
        std::string answer = test_os::Started::ReadFor(fd, test_os::Scaled(30s));
        ::close(fd);
        const size_t body = answer.find("\r\n\r\n");
        return answer.substr(0, answer.find('\r')) + "|" +
               (body == std::string::npos ? "" : answer.substr(body + 4));
    }

  private:
    NamedFake source_;
    serve::ServeSettings settings_;
    std::ostringstream err_;
    std::jthread serving_;
    int port_ = 0;
};

// 200 connections trickle a request in, a byte every 100 ms, while a client asks /healthz again
// and again: each answer comes at once and is the server's own (the trickling connections hold
// no thread and are not counted as waiting requests, of which one is allowed here). A connection
// that trickles longer than the time for a request, or is the oldest unfinished one when the
// bound of those is reached, is closed; complete requests beyond their bound get 503 "busy".
TEST(Serve, SlowClientsStarveNoRequestAndAreCutOff) {
    serve::ServeSettings settings;
    settings.most_waiting = 1;
    settings.read_timeout = test_os::Scaled(120s);
    const LocalServe server(settings);
    ASSERT_TRUE(test_os::WaitUntil([&] { return server.Get("/healthz") == "HTTP/1.1 200 OK|ok\n"; },
                                   test_os::Scaled(30s)));
    std::vector<int> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(Connect(server.Port(), "GET /healthz HTTP/1.1\r\nX-Slow: "));
    }
    std::atomic<bool> done = false;
    std::thread trickling([&] {
        while (!done) {
            for (const int fd : slow) {
                ::send(fd, "x", 1, MSG_NOSIGNAL);
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    for (int i = 0; i < 30; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(server.Get("/healthz"), "HTTP/1.1 200 OK|ok\n") << i;
        EXPECT_LT(std::chrono::steady_clock::now() - start, test_os::Scaled(3s)) << i;
    }
    done = true;
    trickling.join();
    // None was cut off: they are within both bounds here.
    for (const int fd : slow) {
        EXPECT_FALSE(ClosedWithin(fd, 0ms));
        ::close(fd);
    }

    settings.most_unfinished = 3;
    settings.read_timeout = 1s;
    const LocalServe strict(settings);
    const int trickler = Connect(strict.Port(), "GET / HTTP/1.1\r\nX-Slow: ");
    const auto opened = std::chrono::steady_clock::now();
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() - opened < test_os::Scaled(30s)) {
        ::send(trickler, "x", 1, MSG_NOSIGNAL);
        closed = ClosedWithin(trickler, 100ms);
    }
    EXPECT_TRUE(closed);
    EXPECT_GE(std::chrono::steady_clock::now() - opened, 900ms);
    ::close(trickler);
    settings.read_timeout = test_os::Scaled(120s);
    const LocalServe bounded(settings);
    ASSERT_TRUE(test_os::WaitUntil(
        [&] { return bounded.Get("/healthz") == "HTTP/1.1 200 OK|ok\n"; }, test_os::Scaled(30s)));
    // A kept-alive connection answers again; idle, it goes first when the bound is reached.
    const std::string get = "GET /healthz HTTP/1.1\r\nHost: h\r\n\r\n";
    const int kept = Connect(bounded.Port(), get);
    EXPECT_TRUE(test_os::Started::ReadFor(kept, test_os::Scaled(30s), "ok\n").ends_with("ok\n"));
    ::send(kept, get.data(), get.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(test_os::Started::ReadFor(kept, test_os::Scaled(30s), "ok\n").ends_with("ok\n"));
    std::vector<int> unfinished;
    for (int i = 0; i < 3; ++i) {
        unfinished.push_back(Connect(bounded.Port(), "GET / HTTP/1.1\r\n"));
        // Each is taken before the next (a request on a connection of its own is answered after
        // it); with 3 unfinished, the next connection closes the oldest.
        ASSERT_TRUE(test_os::WaitUntil([&] { return bounded.Get("/healthz").starts_with("HTTP"); },
                                       test_os::Scaled(30s)));
    }
    EXPECT_TRUE(ClosedWithin(kept, test_os::Scaled(10s)));
    EXPECT_TRUE(ClosedWithin(unfinished[0], test_os::Scaled(10s)));
    EXPECT_FALSE(ClosedWithin(unfinished[2], 100ms));
    ::close(kept);
    for (const int fd : unfinished) {
        ::close(fd);
    }

    settings.most_waiting = 0;
    const LocalServe busy(settings);
    const int fd = Connect(busy.Port(), "GET /healthz HTTP/1.1\r\nHost: h\r\n\r\n");
    const std::string answer = test_os::Started::ReadFor(fd, test_os::Scaled(30s));
    ::close(fd);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503")) << answer;
    EXPECT_NE(answer.find("Retry-After: 1\r\n"), std::string::npos) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\nbusy\n")) << answer;
}

// Where the print system tells when jobs were submitted, /metrics has for each queue the age of
// its oldest waiting job and of its oldest blocked one, exactly, at a set clock (the server's own
// clock, which the queues tell, gives way to it); a queue of jobs without times has no series, one
// without a blocked job has 0 as its blocked age; a queue whose jobs are gone keeps its series at 0.
TEST(Serve, QueueAgesOfTheOldestWaitingAndBlockedJobsAtASetClock) {
    const int64_t now = 1796631240;
    stallscan::diag::SetClock({{}, {}, now});
    struct ClockBack {  // after the server has ended
        ~ClockBack() { stallscan::diag::SetClock({}); }
    } clock_back;
    const std::string odd = "q\"2";
    const auto job = [&](fake::FakeSource& source, const std::string& id, const std::string& queue,
                         const std::string& state, std::optional<int64_t> age) {
        std::vector<fake::Attr> attrs = {{"job-identifier", id},
                                         {"current-job-state", state},
                                         {"assigned-queue", queue}};
        if (state == "held") {
            attrs.emplace_back("job-state-reasons", "job-hold-until-specified");
        }
        if (age) {
            attrs.emplace_back("time-at-creation", std::to_string(now - *age));
        }
        source.Add(fake::ObjectClass::kJob, "demo:" + id, attrs);
    };
    serve::ServeSettings settings;
    settings.interval = 300ms;
    LocalServe server(settings, [&](fake::FakeSource& source) {
        source.dialect = stallscan::listing::Dialect::kIpp;
        for (const auto& [name, printer, state] :
             std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"Q1", "P1", "idle"}, {odd, "P2", "paused"}, {"Q3", "P1", "idle"},
                 {"Q4", "P1", "idle"}}) {
            source.Add(fake::ObjectClass::kQueue, name,
                       {{"state", "ready"},
                        {"physical-printers-supported", printer},
                        {"server-current-time", std::to_string(now - 5000)}});
            source.Add(fake::ObjectClass::kPrinter, printer,
                       {{"printer-state", state}, {"associated-server", "demo"}});
        }
        source.Add(fake::ObjectClass::kServer, "demo",
                   {{"server-name", "demo"}, {"server-state", "idle"}, {"enabled", "true"}});
        job(source, "1", "Q1", "pending", 900);  // the oldest of Q1, not blocked
        job(source, "2", "Q1", "held", 300);     // the oldest blocked of Q1
        job(source, "3", "Q1", "held", 200);
        job(source, "4", odd, "pending", 7000);  // on a paused printer
        job(source, "5", "Q4", "pending", {});   // no time: no series
        job(source, "6", "Q3", "pending", 50);   // none blocked: 0
        source.AddJobList("demo", {"demo:1", "demo:2", "demo:3", "demo:4", "demo:5", "demo:6"});
    });
    const auto metrics = [&](int scans) {
        std::string body;
        EXPECT_TRUE(test_os::WaitUntil(
            [&] {
                body = server.Get("/metrics");
                return Metric(body, "stallscan_scans_total") >= scans;
            },
            test_os::Scaled(30s)));
        return body;
    };
    const auto age = [](const std::string& body, const char* which, const std::string& queue) {
        return Metric(body, std::string("stallscan_oldest_") + which +
                                "_job_age_seconds{server=\"demo\",queue=\"" +
                                serve::EscapeLabel(queue) + "\"}");
    };
    std::string body = metrics(1);
    EXPECT_EQ(age(body, "waiting", "Q1"), 900) << body;
    EXPECT_EQ(age(body, "blocked", "Q1"), 300);
    EXPECT_EQ(age(body, "waiting", odd), 7000);
    EXPECT_EQ(age(body, "blocked", odd), 7000);
    EXPECT_EQ(age(body, "waiting", "Q3"), 50);
    EXPECT_EQ(age(body, "blocked", "Q3"), 0);
    EXPECT_EQ(body.find("queue=\"Q4\""), std::string::npos) << body;
    EXPECT_NE(body.find("# TYPE stallscan_oldest_blocked_job_age_seconds gauge\n"),
              std::string::npos);
    // The commands under the jobs name the server as its tools do.
    const Json jobs = Json::parse(server.Get("/api/v1/jobs").substr(std::string("HTTP/1.1 200 OK|").size()));
    EXPECT_EQ(jobs["jobs"][1]["actions"][0]["command"], "lp -h printhost:631 -i 2 -H resume");

    // Job 4 printed and job 2 was released; the queues keep their series.
    job(server.Source(), "2", "Q1", "pending", 300);
    server.Source().AddJobList("demo", {"demo:1", "demo:2", "demo:3", "demo:5", "demo:6"});
    // The scan after the one that may have been under way during the change.
    body = metrics(static_cast<int>(Metric(server.Get("/metrics"), "stallscan_scans_total")) + 2);
    EXPECT_EQ(age(body, "waiting", "Q1"), 900) << body;
    EXPECT_EQ(age(body, "blocked", "Q1"), 200);
    EXPECT_EQ(age(body, "waiting", odd), 0);
    EXPECT_EQ(age(body, "blocked", odd), 0);
}

// A server that does not exist is a failed scan that names it, and the health check fails.
TEST(Serve, AServerThatDoesNotExistIsAFailedScan) {
    Served served({"--listen", "127.0.0.1:0", "--interval", "3600"}, {}, {"nosuch:"});
    ASSERT_GT(served.Port(), 0) << served.Announced();
    const Json scan = served.ScanAfter();
    EXPECT_EQ(scan["failed"], true);
    EXPECT_EQ(scan["stale"], true);
    EXPECT_EQ(scan["errors"], Json::array({"Server \"nosuch\" was not found."}));
    const auto health = served.Client().Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 503);
}

// --listen's values; a label value of the metrics with the characters that would end it, or its
// line, escaped; a failed scan's metrics, with the codes, printers and servers of earlier scans
// at 0.
TEST(Serve, ListenAddressesAndMetricValues) {
    EXPECT_EQ(serve::EscapeLabel("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
    serve::Totals totals;
    const std::string before = serve::Metrics(nullptr, totals);
    EXPECT_EQ(Metric(before, "stallscan_scans_total"), 0);
    EXPECT_EQ(before.find("stallscan_last_scan_success"), std::string::npos);
    EXPECT_NE(before.find("stallscan_build_info{version=\""), std::string::npos);
    serve::Snapshot seen;
    seen.by_reason = {{"queue-paused", 2}};
    seen.by_printer = {{"p1", 2}};
    seen.by_server = {{"s1", 2}};
    totals.Add(seen);
    serve::Snapshot failed;
    failed.failed = true;
    failed.errors = {"Unable to access server \"s2\"."};
    failed.by_server = {{"s3", 1}};
    totals.Add(failed);
    const std::string after = serve::Metrics(&failed, totals);
    for (const auto& [series, value] : std::map<std::string, double>{
             {"stallscan_scans_total", 2},
             {"stallscan_scans_failed_total", 1},
             {"stallscan_last_scan_success", 0},
             {"stallscan_last_scan_unreadable_objects", 1},
             {"stallscan_jobs_with_problem{code=\"queue-paused\"}", 0},
             {"stallscan_printer_waiting_jobs{printer=\"p1\"}", 0},
             {"stallscan_waiting_jobs{server=\"s1\"}", 0},
             {"stallscan_waiting_jobs{server=\"s3\"}", 1}}) {
        EXPECT_EQ(Metric(after, series), value) << series << "\n" << after;
    }
    std::string error;
    EXPECT_EQ(serve::ParseListen("127.0.0.1:9631", &error),
              (std::pair<std::string, int>{"127.0.0.1", 9631}));
    EXPECT_EQ(serve::ParseListen("[::1]:0", &error), (std::pair<std::string, int>{"::1", 0}));
    for (const char* bad : {"127.0.0.1", ":80", "::1:80", "[::1]80", "h:65536", "h:-1", "h:8x",
                            "h:+80", "h: 80"}) {
        EXPECT_FALSE(serve::ParseListen(bad, &error)) << bad;
        EXPECT_NE(error.find("--listen"), std::string::npos);
    }
}

}  // namespace
