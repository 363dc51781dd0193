#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "ai/HttpClient.h"

namespace qv::ai::testing {

// Answers each request with the next scripted reply (or transport error) and
// records every request exactly as it was handed over.
class FakeHttpClient : public IHttpClient {
public:
    void Reply(int32_t status, String body) { script_.push_back(HttpResponse{status, std::move(body)}); }
    void Fail(String message, int32_t code) { script_.push_back(Error{std::move(message), code}); }

    Result<HttpResponse> Execute(const HttpRequest& request) override {
        requests.push_back(request);
        if (script_.empty()) return Error{"fake client: no reply scripted for " + request.url, 99};
        Result<HttpResponse> next = std::move(script_.front());
        script_.pop_front();
        return next;
    }

    size_t Unanswered() const { return script_.size(); }

    std::vector<HttpRequest> requests;

private:
    std::deque<Result<HttpResponse>> script_;
};

// Counts the provider's one-second waits instead of sleeping.
struct WaitCounter {
    int count = 0;
    auto Function() {
        return [this] { ++count; };
    }
};

// The value of the first header of that name, or null.
inline const String* FindHeader(const HttpRequest& request, const char* name) {
    for (const auto& [key, value] : request.headers)
        if (key == name) return &value;
    return nullptr;
}

} // namespace qv::ai::testing
