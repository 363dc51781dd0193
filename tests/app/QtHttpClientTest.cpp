#include "app/QtHttpClient.h"

#include <chrono>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "app/ShellEnvironment.h"
#include "tests/app/LoopbackHttpServer.h"

namespace qv::designer {
namespace {

using test::LoopbackHttpServer;

// Records the back-off pauses instead of waiting them out.
class RecordedWaits : public ShellEnvironment {
public:
    struct Log {
        std::mutex mutex;
        std::vector<int> guiWaits;
        std::vector<int> sleeps;
    };
    explicit RecordedWaits(Log& log) : log(log) {}
    void SleepFor(std::chrono::milliseconds duration) const override {
        std::lock_guard lock(log.mutex);
        log.sleeps.push_back(static_cast<int>(duration.count()));
    }
    void WaitProcessingEvents(std::chrono::milliseconds duration) const override {
        std::lock_guard lock(log.mutex);
        log.guiWaits.push_back(static_cast<int>(duration.count()));
    }
    Log& log;
};

class QtHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ShellEnvironment::Install(std::make_unique<RecordedWaits>(waits)); }
    void TearDown() override { ShellEnvironment::Install(nullptr); }

    static std::vector<std::string> DiagnosticLines(const std::string& captured) {
        std::vector<std::string> lines;
        std::istringstream in(captured);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("[fal] ", 0) == 0) lines.push_back(line);
        return lines;
    }

    // A port on the loopback interface where nothing listens.
    static quint16 ClosedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

    static qv::ai::HttpRequest Get(const QString& url) {
        qv::ai::HttpRequest request;
        request.method = "GET";
        request.url = url.toStdString();
        return request;
    }

    RecordedWaits::Log waits;
};

TEST_F(QtHttpClientTest, ErrorStatusWithBodyIsAResponseAfterOneAttempt) {
    LoopbackHttpServer server([](const auto&) { return LoopbackHttpServer::Response{404, "no such model"}; });
    QtHttpClient client(30000);
    const qv::ai::HttpRequest request = Get(server.BaseUrl() + "/queue/model");

    ::testing::internal::CaptureStderr();
    const auto response = client.Execute(request);
    const std::vector<std::string> lines = DiagnosticLines(::testing::internal::GetCapturedStderr());

    ASSERT_TRUE(response.ok) << response.error.message;
    EXPECT_EQ(response.value.status, 404);
    EXPECT_EQ(response.value.body, "no such model");
    EXPECT_EQ(server.Requests().size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[fal] GET " + request.url + " -> 404 : no such model");
    EXPECT_TRUE(waits.guiWaits.empty());
}

TEST_F(QtHttpClientTest, RequestCarriesMethodHeadersAndBody) {
    LoopbackHttpServer server([](const auto&) { return LoopbackHttpServer::Response{201, "{}"}; });
    QtHttpClient client(30000);
    qv::ai::HttpRequest request = Get(server.BaseUrl() + "/submit");
    request.method = "PUT";
    request.headers = {{"Content-Type", "application/json"}, {"X-Trace", "7"}};
    request.body = R"({"prompt":"knobs"})";

    ::testing::internal::CaptureStderr();
    const auto response = client.Execute(request);
    ::testing::internal::GetCapturedStderr();

    ASSERT_TRUE(response.ok) << response.error.message;
    EXPECT_EQ(response.value.status, 201);
    ASSERT_EQ(server.Requests().size(), 1u);
    const auto& received = server.Requests().front();
    EXPECT_EQ(received.method, "PUT");
    EXPECT_EQ(received.target, "/submit");
    EXPECT_EQ(received.Header("Content-Type"), "application/json");
    EXPECT_EQ(received.Header("X-Trace"), "7");
    EXPECT_EQ(received.body, request.body.c_str());
}

TEST_F(QtHttpClientTest, RefusedConnectionIsTriedSixTimesWithDoublingPauses) {
    QtHttpClient client(30000);
    const qv::ai::HttpRequest request = Get(QStringLiteral("http://127.0.0.1:%1/queue").arg(ClosedPort()));

    ::testing::internal::CaptureStderr();
    const auto response = client.Execute(request);
    const std::vector<std::string> lines = DiagnosticLines(::testing::internal::GetCapturedStderr());

    ASSERT_FALSE(response.ok);
    EXPECT_EQ(response.error.message, "Fal.ai network error: Connection refused");
    ASSERT_EQ(lines.size(), 6u);
    for (const std::string& line : lines) EXPECT_EQ(line, "[fal] GET " + request.url + " -> 0 : ");
    // On the GUI thread the pauses keep the event loop running.
    EXPECT_EQ(waits.guiWaits, (std::vector<int>{500, 1000, 2000, 4000, 8000}));
    EXPECT_TRUE(waits.sleeps.empty());
}

TEST_F(QtHttpClientTest, JobThreadSleepsBetweenAttempts) {
    QtHttpClient client(30000);
    const qv::ai::HttpRequest request = Get(QStringLiteral("http://127.0.0.1:%1/queue").arg(ClosedPort()));
    qv::Result<qv::ai::HttpResponse> response = qv::Error{};
    std::unique_ptr<QThread> job(QThread::create([&] { response = client.Execute(request); }));

    ::testing::internal::CaptureStderr();
    job->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return job->isFinished(); }, 20000));
    ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(response.ok);
    EXPECT_EQ(waits.sleeps, (std::vector<int>{500, 1000, 2000, 4000, 8000}));
    EXPECT_TRUE(waits.guiWaits.empty());
}

TEST_F(QtHttpClientTest, LongBodyIsCutInTheLineButReturnedWhole) {
    const QByteArray body = QByteArray(600, 'a') + "b";
    LoopbackHttpServer server([&](const auto&) { return LoopbackHttpServer::Response{200, body}; });
    QtHttpClient client(30000);
    const qv::ai::HttpRequest request = Get(server.BaseUrl() + "/result");

    ::testing::internal::CaptureStderr();
    const auto response = client.Execute(request);
    const std::vector<std::string> lines = DiagnosticLines(::testing::internal::GetCapturedStderr());

    ASSERT_TRUE(response.ok) << response.error.message;
    EXPECT_EQ(response.value.body, body.toStdString());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[fal] GET " + request.url + " -> 200 : " + std::string(600, 'a') + "...");
}

TEST_F(QtHttpClientTest, LineCutsOnlyBodiesLongerThanItsLimit) {
    struct Case {
        const char* name;
        size_t size;
        std::string shown;
    };
    const Case cases[] = {
        {"600 bytes whole", 600, std::string(600, 'x')},
        {"601 bytes cut", 601, std::string(600, 'x') + "..."},
        {"empty", 0, ""},
    };
    const qv::ai::HttpRequest request = Get("http://127.0.0.1:1/r");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QtHttpClient::DiagnosticLine(request, 200, std::string(c.size, 'x')),
                  "[fal] GET http://127.0.0.1:1/r -> 200 : " + c.shown + "\n");
    }
}

TEST_F(QtHttpClientTest, KeyEchoedByTheServerIsMaskedInTheLine) {
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response{401, "{\"detail\":\"bad credentials: " + request.Header("Authorization") + "\"}"};
    });
    QtHttpClient client(30000);
    qv::ai::HttpRequest request = Get(server.BaseUrl() + "/queue?token=sk-123:secret");
    request.headers = {{"Authorization", "Key sk-123:secret"}};

    ::testing::internal::CaptureStderr();
    const auto response = client.Execute(request);
    const std::string captured = ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = DiagnosticLines(captured);

    ASSERT_TRUE(response.ok) << response.error.message;
    EXPECT_EQ(response.value.status, 401);
    EXPECT_EQ(captured.find("sk-123"), std::string::npos) << captured;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[fal] GET " + server.BaseUrl().toStdString() +
                            "/queue?token=*** -> 401 : {\"detail\":\"bad credentials: Key ***\"}");
}

TEST_F(QtHttpClientTest, KeyStraddlingTheCutLeavesNoPartOfItInTheLine) {
    qv::ai::HttpRequest request = Get("http://127.0.0.1:1/r");
    request.headers = {{"authorization", "Key abcdefgh"}};
    const std::string line = QtHttpClient::DiagnosticLine(request, 200, std::string(596, '.') + "abcdefgh");
    EXPECT_EQ(line, "[fal] GET http://127.0.0.1:1/r -> 200 : " + std::string(596, '.') + "***\n");
    EXPECT_EQ(line.find("abcd"), std::string::npos);
}

TEST_F(QtHttpClientTest, CredentialsOfTheAuthorizationHeaderAreMasked) {
    struct Case {
        const char* name;
        const char* header;
        const char* value;
        const char* shown;
    };
    constexpr Case kCases[] = {
        {"key scheme", "Authorization", "Key abc9", "echo *** ***"},
        {"other scheme", "AUTHORIZATION", "Bearer abc9", "echo *** ***"},
        {"no scheme", "authorization", "abc9", "echo *** ***"},
        {"another header", "X-Api", "abc9", "echo abc9 abc9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        qv::ai::HttpRequest request = Get("http://127.0.0.1:1/r");
        request.headers = {{c.header, c.value}};
        EXPECT_EQ(QtHttpClient::DiagnosticLine(request, 200, "echo abc9 abc9"),
                  std::string("[fal] GET http://127.0.0.1:1/r -> 200 : ") + c.shown + "\n");
    }
}

} // namespace
} // namespace qv::designer
