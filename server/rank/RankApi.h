#pragma once
// The rank service's answers, as plain functions from a parsed request to a response: no
// sockets here, so tests call them directly. Also counts every request for /metrics.
#include <chrono>
#include <string>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "server/common/Metrics.h"
#include "server/rank/RankStore.h"
#include "server/rank/RateLimiter.h"
#include "server/rank/TopListCache.h"

namespace mossbell::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

class RankApi {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr const char* GAME = "mossbell";
    static constexpr const char* UPLOAD_PATH = "/vardo/api/rank/uploadScore";
    static constexpr const char* LIST_PREFIX = "/vardo/api/rank/";
    static constexpr size_t MAX_BODY_BYTES = 4096;
    static constexpr int64_t MAX_SCORE = 2147483647;

    // The endpoints as metrics label them.
    enum class Endpoint { UPLOAD, LIST, HEALTH, METRICS, OTHER, COUNT_ };
    static const char* endpointName(Endpoint e);
    static Endpoint endpointOf(const std::string& target);

    RankApi(RankStore& store, MetricsRegistry& metrics, double postRate,
            Clock::duration listRecheck = std::chrono::milliseconds(250));

    // Answers one request from `remote` (the client's address, for the post limit) and counts
    // it. The response has its version, keep-alive and Content-Length set from the request.
    HttpResponse handle(const HttpRequest& req, const std::string& remote, Clock::time_point now);
    // The cached top list when `req` is a GET of all of it over HTTP/1.1 keep-alive: its `wire`
    // is the whole response, to send as is (counted here like handle() counts). Null for any
    // other request, which handle() then answers.
    std::shared_ptr<const TopListCache::Snapshot> prebuilt(const HttpRequest& req, Clock::time_point now);

    // A JSON error {"error": message} with `status`.
    static HttpResponse error(unsigned status, const std::string& message, unsigned version = 11);
    // Counts a request answered outside handle() (a request that did not parse, for one).
    void record(Endpoint endpoint, unsigned status, double seconds);
    // Counts a failed store call.
    void storeError() { m_storeErrors.inc(); }

private:
    HttpResponse route(const HttpRequest& req, const std::string& remote, Clock::time_point now,
                       Endpoint& endpoint);
    HttpResponse upload(const HttpRequest& req, const std::string& remote, Clock::time_point now);
    HttpResponse list(const std::string& path, Clock::time_point now);
    HttpResponse health();

    RankStore& m_store;
    MetricsRegistry& m_metrics;
    RateLimiter m_limiter;
    TopListCache m_top;
    struct PerEndpoint {
        Counter* requests;
        Counter* errors;
        Histogram* latency;
    } m_per[static_cast<int>(Endpoint::COUNT_)];
    Counter& m_storeErrors;
    Counter& m_limited;
};

}  // namespace mossbell::server
