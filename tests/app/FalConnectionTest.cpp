/*
 * Checks the settings for the Fal service and the key test that uses them, with a loopback HTTP
 * server in place of the real service. FalSettings fills in empty fields, then TestFalKey either
 * refuses the settings or sends one request and judges the HTTP status. The installed
 * ShellEnvironment is shared by the whole process, so the fixture puts the default back after each
 * of its tests.
 */
#include "app/FalConnection.h"

#include <QTimer>
#include <gtest/gtest.h>

#include "app/ShellEnvironment.h"
#include "tests/app/LoopbackHttpServer.h"

namespace qv::designer {
namespace {

using test::LoopbackHttpServer;

class LoopbackService : public ShellEnvironment {
public:
    explicit LoopbackService(QString base) : base(std::move(base)) {}
    QString HostedServiceBaseUrl() const override { return base; }
    QString base;
};

class FalConnectionTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has left the test early, so a LoopbackService cannot reach the next
    // test.
    void TearDown() override { ShellEnvironment::Install(nullptr); }
};

TEST_F(FalConnectionTest, EmptyModelAndBaseUrlTakeTheDefaultsAndTheKeyStaysAsTyped) {
    ShellEnvironment::Install(std::make_unique<LoopbackService>("http://127.0.0.1:9/queue"));
    // The blanks around the key are kept, not trimmed, and it is Validate that turns them into an
    // error.
    const auto defaults = FalSettings(" key ", "", "");
    EXPECT_EQ(defaults.apiKey, " key ");
    EXPECT_EQ(defaults.modelId, "openai/gpt-image-2");
    EXPECT_EQ(defaults.baseUrl, "http://127.0.0.1:9/queue");
    EXPECT_EQ(defaults.timeoutMs, 30000);
    EXPECT_EQ(defaults.maxPolls, 300);
    EXPECT_EQ(defaults.Validate().error.message, "Fal.ai API key is malformed (contains whitespace)");

    const auto chosen = FalSettings("k", "fal-ai/flux", "https://example.test");
    EXPECT_EQ(chosen.modelId, "fal-ai/flux");
    EXPECT_EQ(chosen.baseUrl, "https://example.test");
    EXPECT_EQ(FalSettingsLine("Connect", chosen), "[fal] Connect: len=1 base=https://example.test model=fal-ai/flux\n");

    // Without a hosted address from the environment, an empty base URL falls back to the built-in
    // one.
    ShellEnvironment::Install(nullptr);
    EXPECT_EQ(FalSettings("k", "", "").baseUrl, "https://queue.fal.run");
}

TEST_F(FalConnectionTest, KeyTestJudgesTheServiceAnswerWithoutLoggingTheKey) {
    struct Case {
        int status;
        const char* error; // null: accepted
    };
    constexpr Case kCases[] = {
        {200, nullptr},
        {401, "Fal.ai rejected the API key (auth failed)"},
        {403, "Fal.ai rejected the API key (auth failed)"},
        {500, "Fal.ai health check failed: HTTP 500"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.status);
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request& request) {
            // The reply echoes the Authorization header, so logging the response body would put
            // the key on stderr and fail the check below.
            return LoopbackHttpServer::Response{c.status, "{\"echo\":\"" + request.Header("Authorization") + "\"}"};
        });
        const auto config = FalSettings("k-123", "", server.BaseUrl());

        ::testing::internal::CaptureStderr();
        const auto tested = TestFalKey(config);
        // Capture ends before the first assertion, since an ASSERT that returned earlier would
        // leave stderr redirected.
        const std::string captured = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(tested.ok, c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(tested.error.message, c.error);
        }
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests().front().method, "POST");
        EXPECT_EQ(server.Requests().front().target, "/openai/gpt-image-2");
        EXPECT_EQ(server.Requests().front().Header("Authorization"), "Key k-123");
        EXPECT_EQ(captured.find("k-123"), std::string::npos) << captured;
        EXPECT_NE(captured.find("[fal] Test Key: len=5 base=" + server.BaseUrl().toStdString() +
                                " model=openai/gpt-image-2\n"),
                  std::string::npos)
            << captured;
    }
}

TEST_F(FalConnectionTest, InvalidSettingsSendNothing) {
    // The server would accept any request, so the failure below can only come from the check made
    // before sending.
    LoopbackHttpServer server([](const auto&) { return LoopbackHttpServer::Response{200, "{}"}; });
    ::testing::internal::CaptureStderr();
    const auto tested = TestFalKey(FalSettings("", "", server.BaseUrl()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(tested.ok);
    EXPECT_EQ(tested.error.message, "Fal.ai API key is missing (set it in user settings)");
    EXPECT_TRUE(server.Requests().empty());
}

TEST(ShellEnvironmentWaitTest, WaitOnTheGuiThreadKeepsEventsFlowing) {
    bool delivered = false;
    // A zero timer fires only when events are processed, so a wait that merely slept for 5 ms
    // would leave delivered false.
    QTimer::singleShot(0, [&] { delivered = true; });
    ShellEnvironment::Current().WaitProcessingEvents(std::chrono::milliseconds(5));
    EXPECT_TRUE(delivered);
}

} // namespace
} // namespace qv::designer
