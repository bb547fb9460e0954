#pragma once
// The rank service's answers, as plain functions from a parsed request to a response: no
// sockets here, so tests call them directly. Also counts every request for /metrics. Given a
// store pool, every store call runs there and never on the caller's (io) thread.
#include <chrono>
#include <functional>
#include <string>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "server/common/Metrics.h"
#include "server/rank/PostQueue.h"
#include "server/rank/RankStore.h"
#include "server/rank/RateLimiter.h"
#include "server/rank/StoreHealth.h"
#include "server/rank/StorePool.h"
#include "server/rank/TopListCache.h"
#include "server/rank/VerifierPool.h"

namespace mossbell::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

class RankApi {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr const char* GAME = "mossbell";
    static constexpr const char* UPLOAD_PATH = "/vardo/api/rank/uploadScore";
    static constexpr const char* LIST_PREFIX = "/vardo/api/rank/";
    static constexpr const char* REPLAY_PREFIX = "/vardo/api/rank/mossbell/replay/";
    // A post with the replay of an hour's game fits.
    static constexpr size_t MAX_BODY_BYTES = 1u << 20;
    static constexpr int64_t MAX_SCORE = 2147483647;

    // The endpoints as metrics label them.
    enum class Endpoint { UPLOAD, LIST, REPLAY, HEALTH, METRICS, OTHER, COUNT_ };
    static const char* endpointName(Endpoint e);
    static Endpoint endpointOf(const std::string& target);

    using Reply = std::function<void(HttpResponse)>;

    // Without a pool, store calls run on the thread that asks (tests).
    RankApi(RankStore& store, MetricsRegistry& metrics, double postRate,
            Clock::duration listRecheck = std::chrono::milliseconds(250), StorePool* pool = nullptr);
    // close()
    ~RankApi();

    // Posts with a replay are played again on `verifiers` before they rank; without one (or
    // until this is called) a replay is not checked, and posts rank as they come only with
    // `acceptUnverified`.
    void verifyWith(VerifierPool* verifiers, bool acceptUnverified);

    // Builds the first list and starts watching the store's health: before serving.
    void start();
    // Answers the posts still queued and takes no more: before the store pool closes.
    void close();
    // Answers one request from `remote` (the client's address, for the post limit) and counts
    // it. The response has its version, keep-alive and Content-Length set from the request.
    // `reply` is called once: here for an answer that needs no store call, else later from a
    // store thread.
    void handle(const HttpRequest& req, const std::string& remote, Clock::time_point now, Reply reply);
    // The same, waiting for the answer.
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
    // What the answer to a request takes from the request itself.
    struct Asked {
        unsigned version;
        bool keepAlive;
        bool head;
        Endpoint endpoint;
        Clock::time_point start;
    };
    using StoreCall = std::function<HttpResponse()>;
    // A post whose replay is played again before anything is stored.
    struct Pending {
        std::string name;
        int64_t score = 0;
        std::string keyHash;
        std::string replay;
    };

    // The answer, or empty with `later` set to the store call that makes it.
    // The answer, or empty with `later` set to the store call that makes it, `pending` to a
    // post to verify first or `direct` to a post to queue for the store.
    std::optional<HttpResponse> route(const HttpRequest& req, const std::string& remote,
                                      Clock::time_point now, Endpoint& endpoint, StoreCall& later,
                                      std::optional<Pending>& pending, std::optional<ScorePost>& direct);
    std::optional<HttpResponse> upload(const HttpRequest& req, const std::string& remote,
                                       Clock::time_point now, StoreCall& later,
                                       std::optional<Pending>& pending, std::optional<ScorePost>& direct);
    HttpResponse post(const std::string& name, int64_t score, unsigned version);
    // Queues a post for a store that groups them, or runs it on the pool.
    void postLater(ScorePost post, const Asked& asked, Reply reply);
    // What a post's outcome changes besides the store (health, errors); true when the top list
    // may have changed.
    bool noteOutcome(const std::optional<PostResult>& posted);
    static HttpResponse postAnswer(const std::optional<PostResult>& posted, unsigned version);
    // The store's part of a verified post: the name's owner, the replay, the score.
    HttpResponse postVerified(const Pending& p, unsigned version);
    void verify(Pending p, const Asked& asked, Reply reply);
    std::optional<HttpResponse> replay(const std::string& path, StoreCall& later);
    // Runs `call` on the store pool (or here without one) and replies with its answer.
    void runStoreCall(StoreCall call, const Asked& asked, Reply reply);
    HttpResponse list(const std::string& path, Clock::time_point now);
    HttpResponse health(Clock::time_point now);
    HttpResponse finish(HttpResponse res, const Asked& asked);

    RankStore& m_store;
    MetricsRegistry& m_metrics;
    StorePool* m_pool;
    VerifierPool* m_verifiers = nullptr;
    bool m_acceptUnverified = true;
    StoreHealth m_health;
    RateLimiter m_limiter;
    TopListCache m_top;
    // Posts on their way to a store that groups them; null for one that does not.
    std::unique_ptr<PostQueue> m_posts;
    struct PerEndpoint {
        Counter* requests;
        Counter* errors;
        Histogram* latency;
    } m_per[static_cast<int>(Endpoint::COUNT_)];
    Counter& m_storeErrors;
    Counter& m_postCommits;
    Gauge& m_postsInFlight;
    Counter& m_limited;
    Counter& m_queueFull;
    Counter& m_unverified;
    Counter& m_ownerRefused;
};

}  // namespace mossbell::server
