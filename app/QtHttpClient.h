#pragma once

#include <cstdint>
#include <string>

#include <QtGlobal>

#include "ai/HttpClient.h"
#include "core/Result.h"

namespace qv::designer {

// The blocking transport of the hosted image provider over Qt Network. Each
// attempt makes its own network access manager and nested event loop on the
// calling thread, so any thread may call it, several at once.
class QtHttpClient : public qv::ai::IHttpClient {
public:
    static constexpr int kMaxAttempts = 6;
    static constexpr int kFirstBackOffMs = 500;
    static constexpr int kGuardTimeoutMs = 240000;
    static constexpr size_t kLoggedBodyBytes = 600;
    // Far above any picture the service makes; a reply beyond it is dropped
    // as it arrives instead of being kept whole.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024 * 1024;

    explicit QtHttpClient(int transferTimeoutMs);

    qv::Result<qv::ai::HttpResponse> Execute(const qv::ai::HttpRequest& request) override;

    // The diagnostic line of one attempt, without a character of the key that
    // the request's Authorization header carries.
    static std::string DiagnosticLine(const qv::ai::HttpRequest& request, int status, const std::string& body);

    int transferTimeoutMs;
    qint64 maxReplyBytes = kMaxReplyBytes;
};

} // namespace qv::designer
