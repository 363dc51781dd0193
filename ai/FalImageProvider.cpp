/*
 * Gets a picture from a hosted queue service over HTTP. A generation is submitted with POST; the
 * reply either lists the picture at once or gives addresses to poll, and the picture is then
 * fetched with GET from the address found. Addresses that come back from the service get the API
 * key only when their origin matches the configured base address. Errors from a generation pass
 * through one redaction step on the way out, so the inner code can quote reply bodies. The
 * configuration is checked before a job is submitted.
 */
#include "ai/FalImageProvider.h"

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "ai/PromptGuard.h"
#include "core/Json.h"

namespace qv::ai {

namespace {

bool IsSuccess(int32_t status) { return status >= 200 && status <= 299; }

Error GetStatusError(int32_t status, const String& url) {
    if (status == 404)
        return Error{"Fal.ai 404 on GET " + url +
                         " (the model id may not exist or is not enabled for your account)",
                     0};
    return Error{"Fal.ai HTTP " + std::to_string(status) + " on GET " + url, 0};
}

// Fails only when the client does; the status is left to the caller, because AwaitResult must look
// at a 404 and its body itself.
Result<HttpResponse> ExecuteGet(IHttpClient& client, const String& url, const String& apiKey) {
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    if (!apiKey.empty()) request.headers.emplace_back("Authorization", "Key " + apiKey);
    return client.Execute(request);
}

// Scheme, host and port of an absolute address, lower-cased, with the
// scheme's default port filled in. Anything unusual in the authority makes
// the address unmatched, so the key is withheld rather than leaked.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
};

bool ParseOrigin(std::string_view url, Origin& out) {
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) return false;
    out.scheme = AsciiLowered(url.substr(0, schemeEnd));
    for (char c : out.scheme)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    std::string_view rest = url.substr(schemeEnd + 3);
    const size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    // A URL parser may read a backslash as the end of the authority or as a
    // character of user info before the real host; either way an address
    // with user info is not the service's.
    if (authority.find_first_of("@\\") != std::string_view::npos) return false;
    std::string_view host = authority;
    std::string_view port;
    // A bracketed IPv6 host contains colons itself, so the port is looked for only after the
    // closing bracket.
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
        }
    } else {
        const size_t colon = authority.rfind(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
    }
    if (host.empty()) return false;
    // The cast keeps bytes from 0x80 up out of the refused range where char is signed.
    for (char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '%') return false;
    // After this check leading zeros go, so 0443 equals 443; the last digit stays, so port 0 does
    // not turn into an empty port and get the default.
    for (char c : port)
        if (c < '0' || c > '9') return false;
    while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
    out.host = AsciiLowered(host);
    if (!port.empty())
        out.port = std::string(port);
    else if (out.scheme == "https")
        out.port = "443";
    else if (out.scheme == "http")
        out.port = "80";
    else
        out.port.clear();
    return true;
}

// An address that does not parse matches nothing, not even the same text.
bool SameOrigin(std::string_view a, std::string_view b) {
    Origin first;
    Origin second;
    if (!ParseOrigin(a, first) || !ParseOrigin(b, second)) return false;
    return first.scheme == second.scheme && first.host == second.host && first.port == second.port;
}

// A reply may echo the request's header back; the key must not reach the user.
Error Redacted(Error error, const String& apiKey) {
    // An empty search text is found at every position, so the loop below would insert stars
    // without end.
    if (apiKey.empty()) return error;
    // The search goes on behind the three stars just written, so the loop ends even for a key made
    // of stars.
    for (size_t at = error.message.find(apiKey); at != String::npos; at = error.message.find(apiKey, at + 3))
        error.message.replace(at, apiKey.size(), "***");
    return error;
}

// The "url" of the first entry of a non-empty "images" array, or null.
const Json* FirstImageUrl(const Json& images) {
    // front() on an empty array is undefined, so callers check first. The pointer leads into the
    // parsed document and lasts only as long as that does.
    const Json& first = images.items.front();
    return first.kind == Json::Kind::Object ? FindOfKind(first, "url", Json::Kind::String) : nullptr;
}

Error TimedOut(const String& lastStatus) {
    return Error{"Fal.ai queue timed out before completion (last status: " + lastStatus + ")", 0};
}

} // namespace

Result<String> GetBody(IHttpClient& client, const String& url, const String& apiKey) {
    auto reply = ExecuteGet(client, url, apiKey);
    if (!reply.ok) return std::move(reply.error);
    if (!IsSuccess(reply.value.status)) return GetStatusError(reply.value.status, url);
    return std::move(reply.value.body);
}

FalImageProvider::FalImageProvider(FalProviderConfig config, IHttpClient& client)
    : FalImageProvider(std::move(config), client, [] { std::this_thread::sleep_for(std::chrono::seconds(1)); }) {}

FalImageProvider::FalImageProvider(FalProviderConfig config, IHttpClient& client, WaitFunction waitOneSecond)
    : config_(std::move(config)), client_(client), wait_(std::move(waitOneSecond)) {}

FalImageProvider::~FalImageProvider() = default;

const char* FalImageProvider::Name() const { return "fal-ai"; }

// An empty result makes ExecuteGet leave the header out, so a picture on another host is still
// requested, only without the key.
String FalImageProvider::KeyFor(const String& url) const {
    return SameOrigin(url, config_.baseUrl) ? config_.apiKey : String();
}

// Sends its own minimal body to the configured model rather than going through BuildRequest, and
// does not wait for the job.
Result<void> FalImageProvider::ValidateCredentials() {
    auto valid = config_.Validate();
    if (!valid.ok) return std::move(valid.error);

    Json body = Json::Object();
    body.Set("prompt", Json("audio plugin front panel UI, knobs"));
    body.Set("output_format", Json("png"));
    HttpRequest request;
    request.method = "POST";
    request.url = config_.baseUrl + "/" + config_.modelId;
    request.headers.emplace_back("Authorization", "Key " + config_.apiKey);
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = body.Dump(false);

    auto reply = client_.Execute(request);
    if (!reply.ok) return Redacted(std::move(reply.error), config_.apiKey);
    const int32_t status = reply.value.status;
    if (status == 401 || status == 403) return Error{"Fal.ai rejected the API key (auth failed)", 0};
    if (!IsSuccess(status)) return Error{"Fal.ai health check failed: HTTP " + std::to_string(status), 0};
    return {};
}

// The single way out for generation errors, so the message is redacted whichever step made it.
Result<GenerationResult> FalImageProvider::Generate(const GenerationRequest& request) {
    auto result = GenerateUnredacted(request);
    if (!result.ok) return Redacted(std::move(result.error), config_.apiKey);
    return result;
}

Result<GenerationResult> FalImageProvider::GenerateUnredacted(const GenerationRequest& request) {
    auto valid = config_.Validate();
    if (!valid.ok) return std::move(valid.error);
    // Checked on the user's own text, before it is framed and before a request is sent.
    if (!IsPluginUiPrompt(request.prompt))
        return Error{"Off-topic prompt: please describe an audio plugin UI", 0};

    const HttpRequest submit = BuildRequest(FramePluginUiPrompt(request.prompt), request.width, request.height,
                                            request.quality, request.model, request.referencePng,
                                            request.transparent);
    auto submitted = client_.Execute(submit);
    if (!submitted.ok) return std::move(submitted.error);
    if (!IsSuccess(submitted.value.status))
        return Error{"Fal.ai HTTP " + std::to_string(submitted.value.status) + ": " + submitted.value.body, 0};
    auto submitReply = Json::Parse(submitted.value.body);
    if (!submitReply.ok) return std::move(submitReply.error);

    String pictureUrl;
    // A missing or empty list is not an error here; the reply is then read as that of a queued
    // job.
    const Json* directImages = FindOfKind(submitReply.value, "images", Json::Kind::Array);
    if (directImages != nullptr && !directImages->items.empty()) {
        const Json* url = FirstImageUrl(*directImages);
        if (url == nullptr) return Error{"Fal.ai image response missing url", 0};
        pictureUrl = url->stringValue;
    } else {
        const Json* statusMember = FindOfKind(submitReply.value, "status_url", Json::Kind::String);
        const Json* responseMember = FindOfKind(submitReply.value, "response_url", Json::Kind::String);
        // One address is enough: without the status address the response is fetched directly, and
        // without the response address the completed status reply serves as the result.
        if (statusMember == nullptr && responseMember == nullptr)
            return Error{"Fal.ai submit returned no status/response url", 0};
        auto resultDocument = AwaitResult(statusMember != nullptr ? statusMember->stringValue : String(),
                                          responseMember != nullptr ? responseMember->stringValue : String());
        if (!resultDocument.ok) return std::move(resultDocument.error);

        auto document = Json::Parse(resultDocument.value);
        if (!document.ok) return std::move(document.error);
        const Json* images = FindOfKind(document.value, "images", Json::Kind::Array);
        if (images == nullptr || images->items.empty()) return Error{"Fal.ai response contained no images", 0};
        const Json* url = FirstImageUrl(*images);
        if (url == nullptr || url->stringValue.empty()) return Error{"Fal.ai image response missing url", 0};
        pictureUrl = url->stringValue;
    }

    auto picture = GetBody(client_, pictureUrl, KeyFor(pictureUrl));
    if (!picture.ok) return std::move(picture.error);
    GenerationResult result;
    // Copied by length, so zero bytes in the picture survive the trip through the body string.
    result.png.assign(picture.value.begin(), picture.value.end());
    // Same fallback as in BuildRequest, so the result names the model that was called.
    result.model = request.model.empty() ? config_.modelId : request.model;
    return result;
}

// Asks until the status is final or maxPolls is used up. With maxPolls 3 and successful replies
// whose status stays unfinished, it sends three requests and waits twice, as the limit is then
// tested before the wait.
Result<String> FalImageProvider::AwaitResult(const String& statusUrl, const String& responseUrl) {
    String lastStatus;
    // The loop tests the limit only after a poll, so without this line a limit of zero would still
    // send a request.
    if (config_.maxPolls < 1) return TimedOut(lastStatus);
    for (int32_t poll = 1;; ++poll) {
        if (!statusUrl.empty()) {
            auto reply = ExecuteGet(client_, statusUrl, KeyFor(statusUrl));
            if (!reply.ok) return std::move(reply.error);
            const int32_t status = reply.value.status;
            if (!IsSuccess(status)) {
                Error error = GetStatusError(status, statusUrl);
                // The job may not be registered yet: only a real "not found"
                // is worth asking again; any other status is the answer.
                const bool notYetKnown = status == 404 || reply.value.body.find("NOT_FOUND") != String::npos;
                if (!notYetKnown) return error;
                // Kept so that a timeout can report that the job was not found.
                lastStatus = std::move(error.message);
                wait_();
                if (poll >= config_.maxPolls) return TimedOut(lastStatus);
                continue;
            }
            auto statusReply = Json::Parse(reply.value.body);
            if (!statusReply.ok) return std::move(statusReply.error);
            // A reply without status text counts as unfinished, and polling goes on.
            const Json* statusText = FindOfKind(statusReply.value, "status", Json::Kind::String);
            lastStatus = statusText != nullptr ? statusText->stringValue : String();
            if (lastStatus == "COMPLETED") {
                if (responseUrl.empty()) return std::move(reply.value.body);
                return GetBody(client_, responseUrl, KeyFor(responseUrl));
            }
            // A failed job is final, so the reply body is quoted at once instead of polling on to
            // the limit.
            if (lastStatus == "FAILED" || lastStatus == "ERROR")
                return Error{"Fal.ai queue job failed: " + reply.value.body, 0};
        } else if (!responseUrl.empty()) {
            // With no status address there is nothing to poll, so this is a single request.
            return GetBody(client_, responseUrl, KeyFor(responseUrl));
        }
        if (poll >= config_.maxPolls) return TimedOut(lastStatus);
        wait_();
    }
}

} // namespace qv::ai
