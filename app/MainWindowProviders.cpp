// Connecting the hosted image provider and testing its key.
#include <chrono>
#include <cstdio>

#include "app/FalConnection.h"
#include "app/MainWindow.h"
#include "app/QtConvert.h"
#include "app/QtHttpClient.h"
#include "app/ShellEnvironment.h"
#include "app/ShellInternal.h"
#include "app/pages/DesignerPage.h"
#include "app/pages/ProviderPage.h"

namespace qv::designer {

namespace {

constexpr const char* kConnectedText = "Connected - the Designer chat now uses Fal.ai";
constexpr const char* kKeyValidText = "Key valid - Fal.ai accepted the credentials";

void WriteDiagnostic(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

qv::ai::FalProviderConfig MainWindow::ProviderSettings() const {
    const QString model = designerPage ? designerPage->ModelId() : QString();
    return FalSettings(providerPage->ApiKey(), model, providerPage->BaseUrl());
}

void MainWindow::OnConnectProvider() {
    // The running job uses the client, provider, pipeline and session that a
    // connection would replace.
    if (RefuseWhileJobRuns("connect a provider")) return;

    const qv::ai::FalProviderConfig config = ProviderSettings();
    if (auto valid = config.Validate(); !valid.ok) {
        const QString message = ToQt(valid.error.message);
        // The provider in use stays as it was, and the page keeps saying so.
        providerPage->ShowError(message);
        SetStatus("AI Provider: " + message);
        return;
    }

    auto client = std::make_unique<QtHttpClient>(kFalTransferTimeoutMs);
    WriteDiagnostic(FalSettingsLine("Connect", config));
    // Queue polls wait through the shell environment, so tests never sleep.
    auto provider = std::make_unique<qv::ai::FalImageProvider>(
        config, *client, [] { ShellEnvironment::Current().SleepFor(std::chrono::seconds(1)); });
    auto newPipeline =
        std::make_unique<qv::ai::AiPipeline>(*provider, *decomposer, qv::ai::DecomposeHint{16, true});
    newPipeline->imageDecoder =
        designerPage ? RatioDecoder(designerPage->SelectedRatioW(), designerPage->SelectedRatioH())
                     : RatioDecoder(3, 2);
    auto newSession = std::make_unique<qv::ai::GenerationSession>(*newPipeline);

    // The old objects go in the order that each still finds what it refers to.
    session = std::move(newSession);
    pipeline = std::move(newPipeline);
    falProvider = std::move(provider);
    httpClient = std::move(client);
    const bool historyLoaded = LoadSession();

    if (designerPage) RebuildVariationList(false);
    RefreshDesigner();
    providerPage->SetConnected(true);
    providerPage->ShowOk(kConnectedText);
    if (historyLoaded) SetStatus("AI Provider connected (Fal.ai)");
}

void MainWindow::OnTestProvider() {
    const qv::ai::FalProviderConfig config = ProviderSettings();
    if (auto valid = config.Validate(); !valid.ok) {
        providerPage->ShowError(ToQt(valid.error.message));
        return;
    }
    auto tested = TestFalKey(config);
    if (tested.ok)
        providerPage->ShowOk(kKeyValidText);
    else
        providerPage->ShowError(ToQt(tested.error.message));
}

} // namespace qv::designer
