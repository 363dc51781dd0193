#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ai/FalProviderConfig.h"
#include "ai/GenerationTypes.h"
#include "ai/HttpClient.h"
#include "core/Result.h"
#include "core/String.h"

namespace qv::ai {

// The hosted text-to-image service. Every exchange goes through the client,
// which the owner keeps alive for the provider's whole life.
class FalImageProvider : public IImageProvider {
public:
    // Blocks the calling thread for one second between queue polls.
    using WaitFunction = std::function<void()>;

    FalImageProvider(FalProviderConfig config, IHttpClient& client);
    // For callers that must not really sleep (tests count the waits).
    FalImageProvider(FalProviderConfig config, IHttpClient& client, WaitFunction waitOneSecond);
    ~FalImageProvider() override;

    const char* Name() const override;
    Result<GenerationResult> Generate(const GenerationRequest& request) override;

    // Submits a small real job and judges only the submit's status.
    Result<void> ValidateCredentials();

    HttpRequest BuildRequest(const String& prompt, int32_t width, int32_t height, const String& quality,
                             const String& model, const std::vector<uint8_t>& referencePng,
                             bool transparent) const;

private:
    Result<GenerationResult> GenerateUnredacted(const GenerationRequest& request);
    // Polls the queue until the job is done; the document that lists its images.
    Result<String> AwaitResult(const String& statusUrl, const String& responseUrl);
    // The key for an address handed out by the service: only its own origin gets it.
    String KeyFor(const String& url) const;

    FalProviderConfig config_;
    IHttpClient& client_;
    WaitFunction wait_;
};

// Authorised GET: the reply body on a 2xx status. An empty key sends no
// "Authorization" header at all.
Result<String> GetBody(IHttpClient& client, const String& url, const String& apiKey);

} // namespace qv::ai
