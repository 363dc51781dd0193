/*
 * Drives the provider page of a real MainWindow through its signals and checks what the user then
 * sees: the window's status text, the page's own status label with its colour, and the provider's
 * name. Requests go to servers the tests make themselves, so no real key is needed. The fixture
 * installs a fake environment before a test makes its window. Results are read straight after each
 * emit, so connecting and testing a key must finish inside the signal call.
 */
#include <QLabel>
#include <gtest/gtest.h>

#include "ai/GenerationSession.h"
#include "app/MainWindow.h"
#include "app/pages/ProviderPage.h"
#include "app/pages/VariationStrip.h"
#include "tests/app/PrintQString.h"
#include "tests/app/WindowJobsFixture.h"

namespace qv::designer {
namespace {

using test::FakeEnvironment;
using test::FakeHostedService;
using test::LoopbackHttpServer;

constexpr const char* kRed = "color:#c0392b; font-size:13px;";
constexpr const char* kGreen = "color:#10a37f; font-size:13px;";

class MainWindowProvidersTest : public ::testing::Test {
protected:
    // The raw pointer is taken before the move, because the unique_ptr is null afterwards.
    // Ownership goes to Install, so a test may change the fake through this pointer but must not
    // delete it.
    void SetUp() override {
        auto installed = std::make_unique<FakeEnvironment>();
        environment = installed.get();
        ShellEnvironment::Install(std::move(installed));
    }
    void TearDown() override { ShellEnvironment::Install(nullptr); }

    FakeEnvironment* environment = nullptr;
};

TEST_F(MainWindowProvidersTest, ConnectRefusesInvalidSettingsAndKeepsTheOfflineStub) {
    struct Case {
        const char* key;
        const char* message;
    };
    constexpr Case kCases[] = {
        {"", "Fal.ai API key is missing (set it in user settings)"},
        {"two words", "Fal.ai API key is malformed (contains whitespace)"},
    };
    MainWindow window;
    // Both cases share one window, so the second also shows that a refusal left nothing connected
    // behind.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        test::KeyField(window)->setText(c.key);
        emit window.findChild<ProviderPage*>()->connectRequested();
        // The window's text carries a prefix that the page's label leaves out; both must give the
        // same reason.
        EXPECT_EQ(test::Status(window), QString("AI Provider: ") + c.message);
        EXPECT_EQ(test::ProviderStatus(window)->text(), c.message);
        EXPECT_EQ(test::ProviderStatus(window)->styleSheet(), kRed);
        EXPECT_FALSE(window.findChild<ProviderPage*>()->IsConnected());
        EXPECT_STREQ(window.ProviderName(), "local-stub");
    }
}

TEST_F(MainWindowProvidersTest, ConnectReplacesTheProviderAndReloadsTheHistoryWithoutARequest) {
    FakeHostedService service(test::PngOf(30, 20, Qt::red));
    MainWindow window;
    // A variation made offline before connecting; the connection reads the
    // history back from disk into the new session.
    test::TypePrompt(window, "a warm tape delay plugin");
    window.OnGenerate();
    ASSERT_EQ(window.Session().Variations().size(), 1u);

    ::testing::internal::CaptureStderr();
    test::ConnectTo(window, service, "k-secret");
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();

    EXPECT_STREQ(window.ProviderName(), "fal-ai");
    EXPECT_EQ(test::Status(window), "AI Provider connected (Fal.ai)");
    EXPECT_EQ(test::ProviderStatus(window)->text(), "Connected - the Designer chat now uses Fal.ai");
    EXPECT_EQ(test::ProviderStatus(window)->styleSheet(), kGreen);
    EXPECT_TRUE(window.findChild<ProviderPage*>()->IsConnected());
    // The count stays 1 while the picture bytes are empty, which marks the entry as one read back
    // from the history rather than the one just generated. The strip must also hold one card, not
    // the old card beside the reloaded one.
    ASSERT_EQ(window.Session().Variations().size(), 1u);
    EXPECT_TRUE(window.Session().Variations()[0].png.empty());
    EXPECT_EQ(window.findChild<VariationStrip*>()->ContentLayout()->count(), 1);
    EXPECT_TRUE(service.Requests().empty());
    // The whole captured text is compared, so an extra line or the key itself would fail here. The
    // key appears only as its length: "k-secret" has 8 characters.
    EXPECT_EQ(diagnostics,
              "[fal] Connect: len=8 base=" + service.BaseUrl().toStdString() + " model=openai/gpt-image-2\n");

    // An empty address field takes the default address.
    environment->baseUrl = service.BaseUrl() + "/queue";
    // The fake's address changed after the window was made, so finding it in the log shows that
    // the default is looked up when connecting, not kept from construction.
    test::BaseUrlField(window)->clear();
    ::testing::internal::CaptureStderr();
    emit window.findChild<ProviderPage*>()->connectRequested();
    // The spaces around the searched text pin the complete address, so a longer or shorter one
    // does not match.
    EXPECT_NE(
        ::testing::internal::GetCapturedStderr().find(" base=" + service.BaseUrl().toStdString() + "/queue "),
        std::string::npos);

    // A later refusal shows its reason but keeps the connected provider, and
    // the page goes on saying so.
    test::KeyField(window)->clear();
    emit window.findChild<ProviderPage*>()->connectRequested();
    EXPECT_TRUE(window.findChild<ProviderPage*>()->IsConnected());
    EXPECT_STREQ(window.ProviderName(), "fal-ai");
    // The label still holds the refusal's reason at this point; closing the project must bring
    // back the text of the provider that is in use.
    window.OnCloseProject();
    EXPECT_EQ(test::ProviderStatus(window)->text(), "Connected - the Designer chat now uses Fal.ai");
}

TEST_F(MainWindowProvidersTest, KeyTestAsksTheServiceAndChangesNothingElse) {
    struct Case {
        int status;
        const char* shown;
        const char* style;
    };
    constexpr Case kCases[] = {
        {200, "Key valid - Fal.ai accepted the credentials", kGreen},
        {401, "Fal.ai rejected the API key (auth failed)", kRed},
        {503, "Fal.ai health check failed: HTTP 503", kRed},
    };
    MainWindow window;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.status);
        // A new server for each case keeps the request count at exactly one per key test, although
        // the window is reused.
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Response{c.status, "{}"};
        });
        test::KeyField(window)->setText("k-1");
        test::BaseUrlField(window)->setText(server.BaseUrl());
        // A known text is set first, so the check for "Ready" below notices a key test that writes
        // to the window's status.
        window.SetStatus("Ready");
        ::testing::internal::CaptureStderr();
        emit window.findChild<ProviderPage*>()->testRequested();
        const std::string diagnostics = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(test::ProviderStatus(window)->text(), c.shown);
        EXPECT_EQ(test::ProviderStatus(window)->styleSheet(), c.style);
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].Header("Authorization"), "Key k-1");
        // "k-1" is logged as len=3; the next check makes sure the key's own text stays out of the
        // log.
        EXPECT_NE(diagnostics.find("[fal] Test Key: len=3 base="), std::string::npos);
        EXPECT_EQ(diagnostics.find("k-1"), std::string::npos);
        EXPECT_EQ(test::Status(window), "Ready");
        EXPECT_STREQ(window.ProviderName(), "local-stub");
        EXPECT_FALSE(window.findChild<ProviderPage*>()->IsConnected());
    }

    // Settings that do not validate send nothing.
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{200, "{}"};
    });
    // The field still holds the address of the last case's server, which is gone. A live address
    // leaves the empty key as the reason to refuse, and a request sent by mistake would be
    // recorded.
    test::BaseUrlField(window)->setText(server.BaseUrl());
    test::KeyField(window)->clear();
    emit window.findChild<ProviderPage*>()->testRequested();
    EXPECT_EQ(test::ProviderStatus(window)->text(), "Fal.ai API key is missing (set it in user settings)");
    EXPECT_EQ(test::ProviderStatus(window)->styleSheet(), kRed);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(test::Status(window), "Ready");
}

} // namespace
} // namespace qv::designer
