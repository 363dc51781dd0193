#pragma once

#include <string>
#include <string_view>

#include <QString>

#include "ai/FalProviderConfig.h"
#include "core/Result.h"

namespace qv::designer {

inline constexpr const char* kDefaultFalModel = "openai/gpt-image-2";
inline constexpr int kFalTransferTimeoutMs = 30000;
inline constexpr int kFalMaxPolls = 300;

// The hosted provider's settings from the provider page's key and base URL
// and the designer page's model. The key is taken as typed, so that a stray
// blank is refused rather than silently trimmed; an empty model or base URL
// takes the default.
qv::ai::FalProviderConfig FalSettings(const QString& apiKey, const QString& modelId, const QString& baseUrl);

// The diagnostic line of a Connect or a key test ("Connect", "Test Key"): the
// key's length in bytes, never a character of it.
std::string FalSettingsLine(std::string_view action, const qv::ai::FalProviderConfig& config);

// Checks the settings, then the key with one small request through a client
// and a provider that live only for this call, and writes its diagnostic
// line. On the GUI thread the window keeps answering meanwhile.
qv::Result<void> TestFalKey(const qv::ai::FalProviderConfig& config);

} // namespace qv::designer
