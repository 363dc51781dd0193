/*
 * Builds the hosted provider's settings from the user's entries and tries a key with them.
 * TestFalKey takes a config such as FalSettings returns, checks it locally, then asks the
 * provider, and logs through FalSettingsLine.
 */
#include "app/FalConnection.h"

#include <cstdio>

#include "ai/FalImageProvider.h"
#include "app/QtConvert.h"
#include "app/QtHttpClient.h"
#include "app/ShellEnvironment.h"

namespace qv::designer {

qv::ai::FalProviderConfig FalSettings(const QString& apiKey, const QString& modelId, const QString& baseUrl) {
    qv::ai::FalProviderConfig config;
    config.apiKey = ToQv(apiKey);
    config.modelId = modelId.isEmpty() ? qv::String(kDefaultFalModel) : ToQv(modelId);
    config.baseUrl = ToQv(baseUrl.isEmpty() ? ShellEnvironment::Current().HostedServiceBaseUrl() : baseUrl);
    config.timeoutMs = kFalTransferTimeoutMs;
    config.maxPolls = kFalMaxPolls;
    return config;
}

std::string FalSettingsLine(std::string_view action, const qv::ai::FalProviderConfig& config) {
    return "[fal] " + std::string(action) + ": len=" + std::to_string(config.apiKey.size()) + " base=" +
           config.baseUrl + " model=" + config.modelId + "\n";
}

qv::Result<void> TestFalKey(const qv::ai::FalProviderConfig& config) {
    auto valid = config.Validate();
    // Invalid settings end here, before a client exists, so they cause neither a request nor a
    // diagnostic line.
    if (!valid.ok) return valid;
    QtHttpClient client(kFalTransferTimeoutMs);
    qv::ai::FalImageProvider provider(config, client);
    auto accepted = provider.ValidateCredentials();
    const std::string line = FalSettingsLine("Test Key", config);
    // Written by length, not as a format string, so a percent sign in the base URL is harmless.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return accepted;
}

} // namespace qv::designer
