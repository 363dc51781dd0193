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

TEST_F(QtHttpClientTest, KeyNeverFollowsARedirectToAnotherOrigin) {
    // Another origin on the same machine: the port differs.
    LoopbackHttpServer elsewhere([](const auto&) { return LoopbackHttpServer::Response{200, "picture"}; });
    QString base;
    LoopbackHttpServer service([&](const LoopbackHttpServer::Request& request) {
        if (request.target == "/same") return LoopbackHttpServer::Response{200, "here"};
        const QByteArray to =
            request.target == "/stay" ? (base + "/same").toUtf8() : (elsewhere.BaseUrl() + "/x").toUtf8();
        const int status = request.target == "/temporary" ? 307 : 302;
        return LoopbackHttpServer::Response{status, "", {"Location: " + to}};
    });
    base = service.BaseUrl();
    QtHttpClient client(30000);
    struct Case {
        const char* path;
        bool keyed;
        int status; // what the caller sees
        size_t elsewhereRequests;
    };
    constexpr Case kCases[] = {
        {"/found", true, 302, 0},
        {"/temporary", true, 307, 0},
        {"/stay", true, 200, 0},
        // Without a key a redirect anywhere is followed as before.
        {"/found", false, 200, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.path) + (c.keyed ? " keyed" : ""));
        qv::ai::HttpRequest request = Get(service.BaseUrl() + c.path);
        if (c.keyed) request.headers = {{"Authorization", "Key secret-key"}};
        ::testing::internal::CaptureStderr();
        const auto response = client.Execute(request);
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(response.ok) << response.error.message;
        EXPECT_EQ(response.value.status, c.status);
        EXPECT_EQ(elsewhere.Requests().size(), c.elsewhereRequests);
        for (const auto& received : elsewhere.Requests())
            EXPECT_TRUE(received.Header("Authorization").isEmpty());
    }
    EXPECT_EQ(service.Requests().back().Header("Authorization"), "");
    EXPECT_EQ(service.Requests()[3].Header("Authorization"), "Key secret-key");
}

TEST_F(QtHttpClientTest, AddressesWithUserInfoAreNotRequested) {
    LoopbackHttpServer server([](const auto&) { return LoopbackHttpServer::Response{200, "{}"}; });
    const QString port = QString::number(QUrl(server.BaseUrl()).port());
    const QString urls[] = {
        "http://127.0.0.1:" + port + "\\@127.0.0.1:" + port + "/x",
        "http://user:secret-key@127.0.0.1:" + port + "/x",
        "http://user@127.0.0.1:" + port + "/x",
    };
    QtHttpClient client(30000);
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        qv::ai::HttpRequest request = Get(url);
        request.headers = {{"Authorization", "Key secret-key"}};
        const auto response = client.Execute(request);
        ASSERT_FALSE(response.ok);
        EXPECT_EQ(response.error.message.find("secret-key"), std::string::npos) << response.error.message;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(QtHttpClientTest, OversizedReplyIsDroppedAsItArrives) {
    const QByteArray big(256 * 1024, 'x');
    LoopbackHttpServer server([&](const auto&) { return LoopbackHttpServer::Response{200, big}; });
    QtHttpClient client(30000);
    client.maxReplyBytes = 64 * 1024;
    ::testing::internal::CaptureStderr();
    const auto response = client.Execute(Get(server.BaseUrl() + "/big"));
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(response.ok);
    EXPECT_EQ(response.error.message, "Fal.ai reply is larger than 65536 bytes");
    // Not a network failure to try again.
    EXPECT_EQ(server.Requests().size(), 1u);
    // A reply at the limit is whole.
    client.maxReplyBytes = big.size();
    ::testing::internal::CaptureStderr();
    const auto whole = client.Execute(Get(server.BaseUrl() + "/big"));
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(whole.ok) << whole.error.message;
    EXPECT_EQ(whole.value.body.size(), size_t(big.size()));
}

} // namespace
} // namespace qv::designer
