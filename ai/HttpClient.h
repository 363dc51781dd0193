#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/Result.h"
#include "core/String.h"

namespace qv::ai {

struct HttpRequest {
    String method;
    String url;
    // Sent in list order.
    std::vector<std::pair<String, String>> headers;
    String body;
};

struct HttpResponse {
    int32_t status = 0;
    // Raw reply bytes; image downloads may hold zero bytes.
    String body;
};

// The transport behind the hosted provider. Any reply that carries an HTTP
// status is a success, whatever the status; only a transport failure (no
// reply at all) is an error.
class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    virtual Result<HttpResponse> Execute(const HttpRequest& request) = 0;
};

} // namespace qv::ai
