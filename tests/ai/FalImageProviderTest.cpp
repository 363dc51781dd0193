/*
 * Drives the provider through whole generations, single GETs and credential checks, with a fake
 * client that plays back scripted replies. A generation submits the job, takes an image straight
 * from the reply or polls a status address, reads the result document and then downloads the
 * picture. The tests check the outcome and also the traffic: how many requests went out, in which
 * order, how often the provider waited and which requests carried the key. Replies have to be
 * queued before the call, since a request without one gets a transport error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/FalImageProvider.h"
#include "core/Json.h"
#include "tests/ai/FakeHttpClient.h"

using namespace std::string_literals;

namespace {

using qv::ai::FalImageProvider;
using qv::ai::FalProviderConfig;
using qv::ai::GenerationRequest;
using qv::ai::testing::FakeHttpClient;
using qv::ai::testing::FindHeader;
using qv::ai::testing::WaitCounter;

constexpr const char* kKey = "test-key-123";
constexpr const char* kStatusUrl = "https://queue.fal.run/fal-ai/flux/requests/r1/status";
constexpr const char* kResponseUrl = "https://queue.fal.run/fal-ai/flux/requests/r1";
constexpr const char* kPictureUrl = "https://v3.fal.media/files/p.png";
// Image bytes arrive in the body and may hold zero bytes.
const std::string kPicture = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;

// maxPolls is a parameter because it bounds the polling loop, and the timeout rows need a small
// bound to keep their scripts short.
FalProviderConfig Config(int32_t maxPolls = 5) {
    FalProviderConfig config;
    config.apiKey = kKey;
    config.modelId = "fal-ai/flux/dev";
    config.baseUrl = "https://queue.fal.run";
    config.timeoutMs = 30000;
    config.maxPolls = maxPolls;
    return config;
}

GenerationRequest Request(const char* prompt = "Vintage compressor with big VU meters") {
    GenerationRequest request;
    request.prompt = prompt;
    return request;
}

// A real HTTP reply never has status 0, so the value is free to mark a transport failure.
struct Step {
    int32_t status;  // 0: the transport fails with `body` as message and code 7
    std::string body;
};

Step Ok(std::string body) { return {200, std::move(body)}; }
Step Status(const char* status) { return Ok("{\"status\":\""s + status + "\"}"); }
// A submit reply that puts the job in the queue: it names where to ask for the status and where to
// fetch the result, and holds no images.
const std::string kQueued = "{\"status_url\":\""s + kStatusUrl + "\",\"response_url\":\"" + kResponseUrl + "\"}";
const std::string kResult = "{\"images\":[{\"url\":\""s + kPictureUrl + "\"}]}";
// A 404 has its own wording. It is kept apart because the polling timeout quotes it inside a
// longer message.
const std::string k404Message = "Fal.ai 404 on GET "s + kStatusUrl +
                                " (the model id may not exist or is not enabled for your account)";

// One generation from submit to end. The replies stand in the order the provider will ask for
// them, and the script must be used up exactly: a reply left over fails the row just as a missing
// one does.
struct Scenario {
    const char* name;
    std::vector<Step> replies;
    // Limits the status polls alone; submit, result and picture requests are not counted against
    // it.
    int32_t maxPolls;
    std::string error;  // empty: success with kPicture
    // 7 when the scripted transport error is passed on. Failures that the provider words itself,
    // HTTP error statuses among them, have code 0.
    int32_t code;
    // Counts the submit too, so two polls that end in a timeout make 3.
    size_t requests;
    // A pending status is followed by a wait unless it was the last allowed poll: two pending
    // polls with maxPolls 2 give 1 wait. A 404 poll waits even then, so two of them give 2.
    int waits;
};

// Built on the first call, when the strings above are already initialised, and kept for the rest
// of the run.
const std::vector<Scenario>& Scenarios() {
    // Images in the submit reply win over queue addresses. An address that is not a string counts
    // as absent, but an empty status address still runs the loop: with maxPolls 3 it sends no poll
    // and waits twice. A poll is retried after a 404 status or a NOT_FOUND body; a 404 that merely
    // appears in the address or in a 500 body does not count. Status words are case-sensitive, so
    // "completed" is still pending. Parse errors give the offset: the cut-off result document is
    // 10 characters long and fails at offset 10.
    static const std::vector<Scenario> kScenarios = {
        {"direct result", {Ok(kResult), Ok(kPicture)}, 5, "", 0, 2, 0},
        {"direct result wins over queue addresses",
         {Ok("{\"images\":[{\"url\":\""s + kPictureUrl + "\"}],\"status_url\":\"" + kStatusUrl + "\"}"),
          Ok(kPicture)},
         5, "", 0, 2, 0},
        {"queue with pending polls",
         {Ok(kQueued), Status("IN_QUEUE"), Status("IN_PROGRESS"), Status("COMPLETED"), Ok(kResult), Ok(kPicture)},
         5, "", 0, 6, 2},
        {"completion on the last allowed poll",
         {Ok(kQueued), Status("IN_QUEUE"), Status("COMPLETED"), Ok(kResult), Ok(kPicture)}, 2, "", 0, 5, 1},
        {"404 poll waits and asks again",
         {Ok(kQueued), {404, "{\"detail\":\"Request not found\"}"}, Status("COMPLETED"), Ok(kResult), Ok(kPicture)},
         5, "", 0, 5, 1},
        {"NOT_FOUND body waits and asks again",
         {Ok(kQueued), {400, "{\"error\":\"NOT_FOUND\"}"}, Status("COMPLETED"), Ok(kResult), Ok(kPicture)}, 5, "",
         0, 5, 1},
        {"404 on every poll times out quoting it",
         {Ok(kQueued), {404, ""}, {404, ""}}, 2,
         "Fal.ai queue timed out before completion (last status: " + k404Message + ")", 0, 3, 2},
        {"401 on an address holding 404 is reported at once",
         {Ok("{\"status_url\":\"https://queue.fal.run/requests/404/status\"}"), {401, "unauthorized"}}, 5,
         "Fal.ai HTTP 401 on GET https://queue.fal.run/requests/404/status", 0, 2, 0},
        {"500 whose body mentions 404 is reported at once", {Ok(kQueued), {500, "upstream 404"}}, 5,
         "Fal.ai HTTP 500 on GET "s + kStatusUrl, 0, 2, 0},
        {"FAILED quotes the whole status reply",
         {Ok(kQueued), Ok("{\"status\":\"FAILED\",\"error\":\"nsfw\"}")}, 5,
         "Fal.ai queue job failed: {\"status\":\"FAILED\",\"error\":\"nsfw\"}", 0, 2, 0},
        {"ERROR", {Ok(kQueued), Status("IN_QUEUE"), Status("ERROR")}, 5,
         "Fal.ai queue job failed: {\"status\":\"ERROR\"}", 0, 3, 1},
        {"lower-case completed is pending", {Ok(kQueued), Status("completed"), Status("completed")}, 2,
         "Fal.ai queue timed out before completion (last status: completed)", 0, 3, 1},
        {"status without a status member on the last poll", {Ok(kQueued), Status("IN_QUEUE"), Ok("{}")}, 2,
         "Fal.ai queue timed out before completion (last status: )", 0, 3, 1},
        {"maxPolls 0 sends only the submit", {Ok(kQueued)}, 0,
         "Fal.ai queue timed out before completion (last status: )", 0, 1, 0},
        {"empty status address polls nothing", {Ok("{\"status_url\":\"\"}")}, 3,
         "Fal.ai queue timed out before completion (last status: )", 0, 1, 2},
        {"response address without status address is fetched at once",
         {Ok("{\"status_url\":7,\"response_url\":\""s + kResponseUrl + "\"}"), Ok(kResult), Ok(kPicture)}, 5, "", 0,
         3, 0},
        {"COMPLETED without response address reads the status reply",
         {Ok("{\"status_url\":\""s + kStatusUrl + "\"}"),
          Ok("{\"status\":\"COMPLETED\",\"images\":[{\"url\":\""s + kPictureUrl + "\"}]}"), Ok(kPicture)},
         5, "", 0, 3, 0},
        {"no addresses", {Ok("{\"images\":[]}")}, 5, "Fal.ai submit returned no status/response url", 0, 1, 0},
        {"addresses of the wrong kind", {Ok("{\"status_url\":null,\"response_url\":[\"x\"]}")}, 5,
         "Fal.ai submit returned no status/response url", 0, 1, 0},
        {"result without images", {Ok(kQueued), Status("COMPLETED"), Ok("{\"images\":[]}")}, 5,
         "Fal.ai response contained no images", 0, 3, 0},
        {"result with an empty url", {Ok(kQueued), Status("COMPLETED"), Ok("{\"images\":[{\"url\":\"\"}]}")}, 5,
         "Fal.ai image response missing url", 0, 3, 0},
        {"direct image that is a string", {Ok("{\"images\":[\"https://x/p.png\"]}")}, 5,
         "Fal.ai image response missing url", 0, 1, 0},
        {"direct url that is a number", {Ok("{\"images\":[{\"url\":3}]}")}, 5, "Fal.ai image response missing url",
         0, 1, 0},
        {"submit reply not JSON", {Ok("<html>busy</html>")}, 5, "invalid value at offset 0", 0, 1, 0},
        {"status reply not JSON ends polling", {Ok(kQueued), Ok("IN_QUEUE")}, 5, "invalid value at offset 0", 0, 2,
         0},
        {"result document not JSON", {Ok(kQueued), Status("COMPLETED"), Ok("{\"images\":")}, 5,
         "unexpected end of input at offset 10", 0, 3, 0},
        {"submit error status carries the body", {{500, "{\"detail\":\"overloaded\"}"}}, 5,
         "Fal.ai HTTP 500: {\"detail\":\"overloaded\"}", 0, 1, 0},
        {"submit 422", {{422, "bad size"}}, 5, "Fal.ai HTTP 422: bad size", 0, 1, 0},
        {"submit transport error passes through", {{0, "Fal.ai network error: host not found"}}, 5,
         "Fal.ai network error: host not found", 7, 1, 0},
        {"poll transport error passes through", {Ok(kQueued), {0, "connection reset"}}, 5, "connection reset", 7, 2,
         0},
        {"response fetch failure", {Ok(kQueued), Status("COMPLETED"), {503, ""}}, 5,
         "Fal.ai HTTP 503 on GET "s + kResponseUrl, 0, 3, 0},
        {"picture missing", {Ok(kResult), {404, ""}}, 5,
         "Fal.ai 404 on GET "s + kPictureUrl + " (the model id may not exist or is not enabled for your account)", 0,
         2, 0},
        {"picture transport error", {Ok(kResult), {0, "timed out"}}, 5, "timed out", 7, 2, 0},
    };
    return kScenarios;
}

} // namespace

TEST(FalImageProviderTest, Scenarios) {
    for (const auto& s : Scenarios()) {
        SCOPED_TRACE(s.name);
        // A new client for each row keeps requests and leftover replies of one scenario out of the
        // next.
        FakeHttpClient client;
        for (const auto& step : s.replies) {
            if (step.status == 0)
                client.Fail(step.body, 7);
            else
                client.Reply(step.status, step.body);
        }
        WaitCounter waits;
        // The wait function points at waits, so the counter has to outlive the provider; declaring
        // it first ensures that.
        FalImageProvider provider(Config(s.maxPolls), client, waits.Function());
        const auto result = provider.Generate(Request());
        if (s.error.empty()) {
            EXPECT_TRUE(result.ok) << result.error.message;
            // The expected value turns empty when the call failed, so the row reports its error
            // once, at the check above, and the loop carries on. Comparing as std::string covers
            // the zero bytes inside the picture.
            EXPECT_EQ(std::string(result.value.png.begin(), result.value.png.end()), result.ok ? kPicture : "");
            // The request names no model, so the configured one is reported.
            EXPECT_EQ(result.value.model, result.ok ? "fal-ai/flux/dev" : "");
        } else {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.error.message, s.error);
            // Also tells a scripted transport error (7) from the fake client's own error for an
            // unscripted request (99).
            EXPECT_EQ(result.error.code, s.code);
            EXPECT_TRUE(result.value.png.empty());
        }
        // The two counts work together: this one catches a request too many or too few, the next a
        // reply that was never collected.
        EXPECT_EQ(client.requests.size(), s.requests);
        EXPECT_EQ(client.Unanswered(), 0u);
        EXPECT_EQ(waits.count, s.waits);
    }
}

TEST(FalImageProviderTest, QueuedRequestsInOrder) {
    FakeHttpClient client;
    // The list holds copies of the strings, so the bodies of the temporary steps stay valid
    // throughout the loop.
    for (const auto& body : {kQueued, Status("IN_QUEUE").body, Status("COMPLETED").body, kResult, kPicture})
        client.Reply(200, body);
    WaitCounter waits;
    FalImageProvider provider(Config(), client, waits.Function());
    // The trailing spaces must be gone before the framing is added, or the submit would read "Dark
    // reverb  , audio plugin".
    GenerationRequest request = Request("Dark reverb  ");
    request.model = "openai/gpt-image-2";
    request.width = 1536;
    request.height = 1024;
    request.quality = "high";
    const auto result = provider.Generate(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    // The model named in the request replaces the configured one in the result as well as in the
    // submit address.
    EXPECT_EQ(result.value.model, "openai/gpt-image-2");

    ASSERT_EQ(client.requests.size(), 5u);
    const auto& submit = client.requests[0];
    EXPECT_EQ(submit.url, "https://queue.fal.run/openai/gpt-image-2");
    // Ties Generate to BuildRequest: the submit must be exactly what BuildRequest makes of the
    // trimmed and framed prompt. The member-by-member checks can therefore stay with BuildRequest.
    EXPECT_EQ(submit.body, provider.BuildRequest("Dark reverb, audio plugin front panel UI, knobs, faders and meters, "
                                                 "clean orthographic front view, centered layout, high detail",
                                                 1536, 1024, "high", "openai/gpt-image-2", {}, false)
                               .body);
    // Addresses of requests 1 to 4, hence the i - 1 below. The status address appears twice
    // because the first poll is still pending.
    const char* urls[] = {kStatusUrl, kStatusUrl, kResponseUrl, kPictureUrl};
    for (size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto& get = client.requests[i];
        EXPECT_EQ(get.method, "GET");
        EXPECT_EQ(get.url, urls[i - 1]);
        EXPECT_TRUE(get.body.empty());
    }
    // The service's own addresses get the key; the picture's host is another one.
    for (size_t i = 1; i < 4; ++i) {
        ASSERT_EQ(client.requests[i].headers.size(), 1u);
        EXPECT_EQ(client.requests[i].headers[0].first, "Authorization");
        EXPECT_EQ(client.requests[i].headers[0].second, "Key test-key-123");
    }
    EXPECT_TRUE(client.requests[4].headers.empty());
}

// The picture address comes from the service's reply and may lead anywhere, so the key is added
// only if scheme, host and port all match the configured base address.
TEST(FalImageProviderTest, KeyGoesOnlyToTheServiceOrigin) {
    struct Case {
        const char* url;
        bool keyed;
    };
    // Host and scheme ignore case, and 443 is the default port of https, so the second row is the
    // same origin; 8443 is not. A host that merely starts with the service's name does not match.
    // Text before an @ is user information rather than the host, and an address that has any gets
    // no key, even where the host itself is right. The same goes for a backslash, which URL
    // readers interpret differently, and for an address without a scheme.
    constexpr Case kCases[] = {
        {"https://queue.fal.run/files/p.png", true},
        {"HTTPS://Queue.Fal.Run:443/files/p.png", true},
        {"https://queue.fal.run?x=1", true},
        {"https://v3.fal.media/files/p.png", false},
        {"http://queue.fal.run/files/p.png", false},
        {"https://queue.fal.run:8443/files/p.png", false},
        {"https://queue.fal.run.example.com/p.png", false},
        {"https://queue.fal.run@example.com/p.png", false},
        {"https://example.com\\@queue.fal.run/p.png", false},
        {"https://queue.fal.run\\@example.com/p.png", false},
        {"https://queue.fal.run\\.example.com/p.png", false},
        {"https://user@queue.fal.run/p.png", false},
        {"//queue.fal.run/p.png", false},
        {"", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        FakeHttpClient client;
        // Dump writes the address as a JSON string, so the backslashes are escaped and reach the
        // provider as single characters.
        client.Reply(200, "{\"images\":[{\"url\":" + qv::Json(c.url).Dump(false) + "}]}");
        client.Reply(200, kPicture);
        // A direct result involves no polling, so the wait function has nothing to do.
        FalImageProvider provider(Config(), client, [] {});
        ASSERT_TRUE(provider.Generate(Request()).ok);
        ASSERT_EQ(client.requests.size(), 2u);
        // The address is requested exactly as received; the comparison with the base does not
        // normalise what is sent.
        EXPECT_EQ(client.requests[1].url, c.url);
        EXPECT_EQ(FindHeader(client.requests[1], "Authorization") != nullptr, c.keyed);
    }
}

TEST(FalImageProviderTest, QueueAddressesOnAnotherHostGetNoKey) {
    FakeHttpClient client;
    // The status address has another host, and the response address has the right host but plain
    // http. Both are still requested, only without the key.
    client.Reply(200, R"({"status_url":"https://q.example/s","response_url":"http://queue.fal.run/r"})");
    client.Reply(200, R"({"status":"COMPLETED"})");
    client.Reply(200, kResult);
    client.Reply(200, kPicture);
    FalImageProvider provider(Config(), client, [] {});
    ASSERT_TRUE(provider.Generate(Request()).ok);
    ASSERT_EQ(client.requests.size(), 4u);
    // The submit goes to the configured base address and so carries the key, which shows that the
    // later requests lack it because of where they go.
    EXPECT_NE(FindHeader(client.requests[0], "Authorization"), nullptr);
    for (size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(client.requests[i].url);
        EXPECT_TRUE(client.requests[i].headers.empty());
    }
}

TEST(FalImageProviderTest, KeyNeverInAnErrorMessage) {
    FakeHttpClient client;
    // A submit error quotes the reply body, so a service that echoes the header would put the key
    // into the message. It is replaced by asterisks and the rest of the body is kept.
    client.Reply(401, "{\"detail\":\"bad header Authorization: Key test-key-123\"}");
    FalImageProvider provider(Config(), client, [] {});
    const auto result = provider.Generate(Request());
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error.message, "Fal.ai HTTP 401: {\"detail\":\"bad header Authorization: Key ***\"}");
}

TEST(FalImageProviderTest, RefusesBeforeSending) {
    struct Case {
        const char* name;
        const char* apiKey;
        const char* prompt;
        const char* error;
    };
    // The last row has both faults, which pins the order: settings are checked before the prompt.
    // An empty prompt gets the same answer as an off-topic one.
    constexpr Case kCases[] = {
        {"off-topic", kKey, "A sunset over the ocean", "Off-topic prompt: please describe an audio plugin UI"},
        {"empty prompt", kKey, "", "Off-topic prompt: please describe an audio plugin UI"},
        {"invalid settings first", "", "A sunset over the ocean",
         "Fal.ai API key is missing (set it in user settings)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeHttpClient client;
        FalProviderConfig config = Config();
        config.apiKey = c.apiKey;
        FalImageProvider provider(config, client, [] {});
        const auto result = provider.Generate(Request(c.prompt));
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error.message, c.error);
        // Code 0 marks the provider's own refusal; had a request gone out, the empty script would
        // have answered with 99.
        EXPECT_EQ(result.error.code, 0);
        EXPECT_TRUE(client.requests.empty());
    }
}

TEST(FalImageProviderTest, NameIsFixed) {
    FakeHttpClient client;
    // A provider can be built from settings that were never filled in. They are checked when a
    // call is made, not in the constructor.
    FalImageProvider provider(FalProviderConfig{}, client);
    EXPECT_STREQ(provider.Name(), "fal-ai");
}

TEST(FalImageProviderTest, GetBodyJudgesStatus) {
    struct Case {
        int32_t status;
        const char* error;
    };
    // Success is 200 to 299, with 199 and 302 just outside it. A 204 has no body and still
    // succeeds with an empty value. Redirects are reported as errors here, not followed.
    constexpr Case kCases[] = {
        {200, nullptr},
        {204, nullptr},
        {299, nullptr},
        {199, "Fal.ai HTTP 199 on GET https://h/x"},
        {302, "Fal.ai HTTP 302 on GET https://h/x"},
        {404, "Fal.ai 404 on GET https://h/x (the model id may not exist or is not enabled for your account)"},
        {500, "Fal.ai HTTP 500 on GET https://h/x"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.status);
        FakeHttpClient client;
        client.Reply(c.status, c.status == 204 ? "" : "body\0x"s);
        // The key is sent although this host is not the service's: GetBody adds whatever key it is
        // given. Deciding whether an address may have the key is up to the caller, who passes an
        // empty one to withhold it.
        const auto result = qv::ai::GetBody(client, "https://h/x", "k1");
        EXPECT_EQ(result.ok, c.error == nullptr);
        EXPECT_EQ(result.error.message, c.error ? c.error : "");
        if (result.ok) {
            // The zero byte sits in the middle of the body, so a value cut off there would be
            // "body" and fail.
            EXPECT_EQ(result.value, c.status == 204 ? "" : "body\0x"s);
        }
        ASSERT_EQ(client.requests.size(), 1u);
        EXPECT_EQ(client.requests[0].method, "GET");
        ASSERT_EQ(client.requests[0].headers.size(), 1u);
        EXPECT_EQ(client.requests[0].headers[0].second, "Key k1");
    }
}

TEST(FalImageProviderTest, GetBodyWithoutKeySendsNoHeader) {
    FakeHttpClient client;
    // The transport's message and code must come through unchanged, without the "on GET" wording
    // that HTTP errors get.
    client.Fail("no route", 12);
    const auto result = qv::ai::GetBody(client, "https://h/x", "");
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error.message, "no route");
    EXPECT_EQ(result.error.code, 12);
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_TRUE(client.requests[0].headers.empty());
}

TEST(FalImageProviderTest, CredentialCheckRequest) {
    FakeHttpClient client;
    // The reply is deliberately not JSON: the status alone decides whether the key is accepted.
    client.Reply(200, "not read");
    FalProviderConfig config = Config();
    config.baseUrl = "https://queue.fal.run/";
    FalImageProvider provider(config, client);
    ASSERT_TRUE(provider.ValidateCredentials().ok);
    ASSERT_EQ(client.requests.size(), 1u);
    const auto& request = client.requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://queue.fal.run//fal-ai/flux/dev");
    ASSERT_EQ(request.headers.size(), 2u);
    EXPECT_EQ(request.headers[0], (std::pair<qv::String, qv::String>{"Authorization", "Key test-key-123"}));
    EXPECT_EQ(request.headers[1], (std::pair<qv::String, qv::String>{"Content-Type", "application/json"}));
    // The check is a POST to the configured model with a fixed short prompt. It has no size or
    // quality member, unlike the bodies BuildRequest makes.
    EXPECT_EQ(request.body, R"({"prompt":"audio plugin front panel UI, knobs","output_format":"png"})");
}

TEST(FalImageProviderTest, CredentialCheckResults) {
    struct Case {
        const char* name;
        int32_t status;  // 0: transport failure
        const char* apiKey;
        const char* error;
        int32_t code;
        size_t requests;
    };
    // 401 and 403 both mean the key was refused and share one text. Any other status outside 200
    // to 299 is given by number, so 299 passes and 300 does not. A transport error keeps its
    // message and code. The last row has a key with a space in it, which fails validation, so its
    // scripted 200 is never asked for.
    constexpr Case kCases[] = {
        {"accepted", 200, kKey, nullptr, 0, 1},
        {"299 accepted", 299, kKey, nullptr, 0, 1},
        {"401", 401, kKey, "Fal.ai rejected the API key (auth failed)", 0, 1},
        {"403", 403, kKey, "Fal.ai rejected the API key (auth failed)", 0, 1},
        {"404", 404, kKey, "Fal.ai health check failed: HTTP 404", 0, 1},
        {"300", 300, kKey, "Fal.ai health check failed: HTTP 300", 0, 1},
        {"transport", 0, kKey, "Fal.ai network error: refused", 7, 1},
        {"invalid settings", 200, "a b", "Fal.ai API key is malformed (contains whitespace)", 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeHttpClient client;
        if (c.status == 0)
            client.Fail("Fal.ai network error: refused", 7);
        else
            client.Reply(c.status, "{}");
        FalProviderConfig config = Config();
        config.apiKey = c.apiKey;
        // No wait function is needed, as a credential check sends at most one request and does not
        // poll.
        FalImageProvider provider(config, client);
        const auto result = provider.ValidateCredentials();
        EXPECT_EQ(result.ok, c.error == nullptr);
        EXPECT_EQ(result.error.message, c.error ? c.error : "");
        EXPECT_EQ(result.error.code, c.code);
        EXPECT_EQ(client.requests.size(), c.requests);
    }
}
