/*
 * Answers the ranking service's HTTP requests. handle asks route for a response; where none can be
 * given at once, route leaves a store call, a replay to verify or a plain post, and handle sends
 * that on to the store pool, the verifiers or the post queue. Each of these paths ends in finish,
 * which completes the response and records its metrics, while prebuilt serves the commonest list
 * requests without any of this. Post outcomes feed the health state and the cached top list, which
 * is refreshed before the poster is answered.
 */
#include "server/rank/RankApi.h"

#include <json/json.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "server/common/Log.h"
#include "server/rank/PlayerName.h"
#include "server/rank/PostedReplay.h"

namespace mossbell::server {

namespace http = boost::beast::http;

namespace {

std::string pathOf(const std::string& target) {
    auto q = target.find('?');
    return q == std::string::npos ? target : target.substr(0, q);
}

// The count asked for by a list path, /vardo/api/rank/<game>/<count>; 0 with `status` and
// `message` set when the path asks for no list we have.
int listCount(std::string_view path, unsigned& status, const char*& message) {
    std::string_view prefix = RankApi::LIST_PREFIX;
    // Status and message are set ahead of each group of checks, so a bare return of 0 reports how
    // far the path got: 404 for a wrong path or game, 400 for a bad count.
    status = 404;
    message = "no such path";
    if (path.substr(0, prefix.size()) != prefix) return 0;
    std::string_view rest = path.substr(prefix.size());
    auto slash = rest.find('/');
    if (slash == std::string_view::npos) return 0;
    std::string_view game = rest.substr(0, slash);
    std::string_view count = rest.substr(slash + 1);
    message = "unknown game";
    if (game != RankApi::GAME) return 0;
    status = 400;
    message = "count must be 1 to 200";
    int n = 0;
    // At most three digits keeps n at 999 or below, so the sum cannot overflow. Leading zeros
    // within that length pass: "007" counts as 7, while "0200" is refused for its length.
    if (count.empty() || count.size() > 3) return 0;
    for (char c : count) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > TopListCache::SIZE) return 0;
    return n;
}

// One strict reader per thread, made once: building a reader per post costs more than the
// parse. A parse starts afresh; one that threw is dropped all the same.
thread_local std::unique_ptr<Json::CharReader> t_postReader;

Json::CharReader& postReader() {
    std::unique_ptr<Json::CharReader>& reader = t_postReader;
    if (!reader) {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        // Nesting past this depth makes parse throw instead of returning false; upload catches
        // that and answers 400.
        builder["stackLimit"] = 32;
        reader.reset(builder.newCharReader());
    }
    return *reader;
}

// JsonCpp's strict mode still takes a few things that are not JSON; the reason for the first
// one found in `body`, or empty.
std::string strictJsonProblem(const std::string& body) {
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0) return "a byte order mark";
    // Only text outside strings is examined: a slash or a run of digits inside a string, as in
    // base64, is no problem.
    bool inString = false;
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '/') {
            return "a comment";
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // A number begins: its integer part may not start with a zero followed by digits
            // (the exponent may).
            size_t j = i + (c == '-' ? 1 : 0);
            // j steps over the sign, so "-01" is caught like "01"; "0", "0.5" and "10" pass.
            if (j + 1 < body.size() && body[j] == '0' && body[j + 1] >= '0' && body[j + 1] <= '9')
                return "a number with a leading zero";
            // Skips the rest of the number, or the "05" in 1.05 or 1e05 would look like a new
            // number with a leading zero. The test for '\0' is needed because strchr also finds
            // the terminator of its own string.
            while (i + 1 < body.size() && body[i + 1] != '\0' && std::strchr("0123456789+-.eE", body[i + 1]))
                ++i;
        }
    }
    return {};
}

HttpResponse jsonResponse(unsigned status, std::string body, unsigned version) {
    HttpResponse res{static_cast<http::status>(status), version};
    res.set(http::field::content_type, "application/json");
    res.body() = std::move(body);
    return res;
}

// NAME of a replay path, percent-decoded; empty when the encoding is broken.
std::optional<std::string> percentDecode(std::string_view text) {
    // A plus sign stays a plus sign, since this is a path and not a form. The result may be any
    // bytes; the caller checks that they are UTF-8.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '%') {
            out += c;
            continue;
        }
        auto hex = [](char h) {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            return -1;
        };
        // Both digits must lie inside the text: "%41" becomes 4 * 16 + 1 = 65, the letter A, while
        // "%4" at the end is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// A 503 for a full queue, with Retry-After telling the client that the same request may succeed a
// second later.
HttpResponse busy(const std::string& message, unsigned version) {
    HttpResponse res = RankApi::error(503, message, version);
    res.set(http::field::retry_after, "1");
    return res;
}

// HTTP requires a 405 to name the methods that the path does take, hence the Allow header.
HttpResponse methodNotAllowed(const char* allow, unsigned version) {
    HttpResponse res = RankApi::error(405, "method not allowed", version);
    res.set(http::field::allow, allow);
    return res;
}

}  // namespace

// These names become the endpoint label of the metrics, so changing one starts a new time series
// and breaks queries on the old one.
const char* RankApi::endpointName(Endpoint e) {
    switch (e) {
        case Endpoint::UPLOAD: return "upload_score";
        case Endpoint::LIST: return "rank_list";
        case Endpoint::REPLAY: return "replay";
        case Endpoint::HEALTH: return "healthz";
        case Endpoint::METRICS: return "metrics";
        default: return "other";
    }
}

// The query string is cut off before matching. The replay prefix is tried before the list prefix,
// so a path that began with both would count as a replay.
RankApi::Endpoint RankApi::endpointOf(const std::string& target) {
    std::string path = pathOf(target);
    if (path == UPLOAD_PATH) return Endpoint::UPLOAD;
    if (path.rfind(REPLAY_PREFIX, 0) == 0) return Endpoint::REPLAY;
    if (path.rfind(LIST_PREFIX, 0) == 0) return Endpoint::LIST;
    if (path == "/healthz") return Endpoint::HEALTH;
    if (path == "/metrics") return Endpoint::METRICS;
    return Endpoint::OTHER;
}

// `pool` may be null: store calls then run on the thread that calls handle, the list cache gets an
// empty scheduler, and there is no post queue.
RankApi::RankApi(RankStore& store, MetricsRegistry& metrics, double postRate, Clock::duration listRecheck,
                 StorePool* pool)
    : m_store(store),
      m_metrics(metrics),
      m_pool(pool),
      m_health(store),
      m_limiter(postRate),
      m_top(store, GAME, listRecheck,
            pool ? TopListCache::Scheduler(
                       [pool](std::function<void()> job) { return pool->submit(std::move(job)); })
                 : TopListCache::Scheduler()),
      m_storeErrors(metrics.counter("mossbell_rank_store_errors_total", "Rank store calls that failed.",
                                    {{"store", store.kind()}})),
      m_postCommits(metrics.counter("mossbell_rank_post_commits_total",
                                    "Store commits of score posts; posts that arrive together share one.")),
      m_postsInFlight(metrics.gauge("mossbell_rank_posts_in_flight",
                                    "Score posts handed to the store and not answered yet.")),
      m_limited(metrics.counter("mossbell_rank_posts_limited_total",
                                "Score posts refused by the per-address limit.")),
      m_queueFull(metrics.counter("mossbell_rank_store_queue_full_total",
                                  "Requests refused with 503 because the store's queue was full.")),
      m_unverified(
          metrics.counter("mossbell_rank_posts_unverified_total",
                          "Score posts without a replay: ranked with --accept-unverified, else 422.")),
      m_ownerRefused(metrics.counter("mossbell_rank_posts_other_owner_total",
                                     "Verified posts refused with 403: the name belongs to another key.")) {
    if (pool && store.groupsPosts()) {
        // As many posts may wait as store calls may: beyond them a post gets its 503.
        m_posts = std::make_unique<PostQueue>(
            pool->queueLimit(),
            [this](const std::vector<ScorePost>& posts, std::vector<std::optional<PostResult>>& results) {
                // Runs on the queue's thread, once for each group; PostQueue calls the posters
                // back only after this function returns.
                m_store.postScores(posts, results);
                bool listMoved = false;
                // |= does not short-circuit, so noteOutcome sees every result and the error count
                // and health state miss none, even after the list is known to have moved.
                for (const auto& r : results) listMoved |= noteOutcome(r);
                m_postCommits.inc();
                // Rebuilt before answering, so that each poster's next list shows the new score.
                if (listMoved) m_top.refresh(Clock::now());
            });
    }
    // m_per is indexed by the Endpoint value, here and in record. Registering every endpoint now
    // means that record only follows pointers and looks nothing up.
    for (int i = 0; i < static_cast<int>(Endpoint::COUNT_); ++i) {
        MetricLabels l{{"endpoint", endpointName(static_cast<Endpoint>(i))}};
        m_per[i].requests =
            &metrics.counter("mossbell_rank_requests_total", "Rank service requests answered.", l);
        m_per[i].errors = &metrics.counter("mossbell_rank_errors_total",
                                           "Rank service requests answered with 4xx or 5xx.", l);
        m_per[i].latency =
            &metrics.histogram("mossbell_rank_request_seconds", "Time from a whole request to its response.",
                               latencyBuckets(), l);
    }
}

// The queue's thread calls back into this object, so it has to be joined while the members are
// still alive.
RankApi::~RankApi() { close(); }

// The JSON writer escapes the message, so it may hold quotes or other special characters. An empty
// indentation keeps the body on one line.
HttpResponse RankApi::error(unsigned status, const std::string& message, unsigned version) {
    Json::Value root(Json::objectValue);
    root["error"] = message;
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return jsonResponse(status, Json::writeString(w, root), version);
}

// Refusals caused by the client, such as 400 or 429, count as errors just like a failing store
// does.
void RankApi::record(Endpoint endpoint, unsigned status, double seconds) {
    PerEndpoint& p = m_per[static_cast<int>(endpoint)];
    p.requests->inc();
    if (status >= 400) p.errors->inc();
    p.latency->observe(seconds);
}

// With null `verifiers` a posted replay is still checked for its form but not played again, and
// the score is then ranked only if `acceptUnverified` is set.
void RankApi::verifyWith(VerifierPool* verifiers, bool acceptUnverified) {
    m_verifiers = verifiers;
    m_acceptUnverified = acceptUnverified;
}

void RankApi::start() {
    m_top.refresh(Clock::now());
    if (m_pool) m_health.start();
}

// Answers the posts still queued and joins the queue's thread; posts that come later get the busy
// 503. Only the queue is closed here: jobs handed to the store pool or the verifiers also point to
// this object, so it must outlive them.
void RankApi::close() {
    if (m_posts) m_posts->close();
}

// Version and keep-alive are set here from the request, which is why list, replay and health can
// build their responses with a plain 11.
HttpResponse RankApi::finish(HttpResponse res, const Asked& asked) {
    res.version(asked.version);
    res.keep_alive(asked.keepAlive);
    if (asked.head) {
        // The length the GET would have, and no body.
        size_t length = res.body().size();
        res.body().clear();
        res.content_length(length);
    } else {
        res.prepare_payload();
    }
    // asked.start was taken when handle began, so the latency includes the time spent waiting in
    // queues and for a verifier.
    record(asked.endpoint, res.result_int(),
           std::chrono::duration<double>(Clock::now() - asked.start).count());
    return res;
}

// `reply` may run on this thread before handle returns, or later on a thread of the store pool,
// the post queue or the verifiers, so the caller must not hold a lock that `reply` takes.
void RankApi::handle(const HttpRequest& req, const std::string& remote, Clock::time_point now, Reply reply) {
    Asked asked{req.version(), req.keep_alive(), req.method() == http::verb::head, Endpoint::OTHER,
                Clock::now()};
    StoreCall later;
    std::optional<Pending> pending;
    std::optional<ScorePost> direct;
    // route either returns a response or fills exactly one of `pending`, `direct` and `later`. The
    // last line relies on this: `later` is called without a test for being empty.
    std::optional<HttpResponse> res = route(req, remote, now, asked.endpoint, later, pending, direct);
    if (res) return reply(finish(std::move(*res), asked));
    if (pending) return verify(std::move(*pending), asked, std::move(reply));
    if (direct) return postLater(std::move(*direct), asked, std::move(reply));
    runStoreCall(std::move(later), asked, std::move(reply));
}

// Sends a post that needs no verifying to the group queue, or, where there is none, to the store
// as a call of its own.
void RankApi::postLater(ScorePost p, const Asked& asked, Reply reply) {
    if (!m_posts) {
        unsigned v = asked.version;
        return runStoreCall([this, p = std::move(p), v] { return post(p.player, p.score, v); }, asked,
                            std::move(reply));
    }
    // Raised before submit, since the queue's thread may commit the post and run `done` before
    // submit returns; the gauge would otherwise dip below zero. A refused submit leaves `done`
    // uncalled, so the refusal lowers the gauge itself.
    m_postsInFlight.add(1);
    auto done = [this, asked, reply](const std::optional<PostResult>& posted) {
        m_postsInFlight.add(-1);
        reply(finish(postAnswer(posted, asked.version), asked));
    };
    if (!m_posts->submit(std::move(p), std::move(done))) {
        m_postsInFlight.add(-1);
        m_queueFull.inc();
        reply(finish(busy("the rankings are busy; try again shortly", asked.version), asked));
    }
}

// The job takes a copy of `reply`, not the original, because the original is still needed to
// answer 503 when the pool refuses the job.
void RankApi::runStoreCall(StoreCall call, const Asked& asked, Reply reply) {
    if (!m_pool) return reply(finish(call(), asked));
    auto job = [this, asked, call = std::move(call), reply]() mutable { reply(finish(call(), asked)); };
    if (!m_pool->submit(std::move(job))) {
        m_queueFull.inc();
        reply(finish(busy("the rankings are busy; try again shortly", asked.version), asked));
    }
}

void RankApi::verify(Pending p, const Asked& asked, Reply reply) {
    // Played again on a worker's thread, never an io thread; the store's part follows on the
    // store's threads like any other call.
    std::string bytes = std::move(p.replay);
    // Shared, because the verdict callback and the store call that follows it both need the post
    // after this function has returned, and std::function needs captures that can be copied.
    auto shared = std::make_shared<Pending>(std::move(p));
    auto done = [this, shared, asked, reply](Verdict v) {
        unsigned version = asked.version;
        // FAILED means that no verdict was reached, so the client gets a 503 and may try again;
        // REFUSED is a verdict on the replay itself and gives a 422.
        switch (v.kind) {
            case Verdict::Kind::FAILED: return reply(finish(busy(v.reason, version), asked));
            case Verdict::Kind::REFUSED: return reply(finish(error(422, v.reason, version), asked));
            case Verdict::Kind::VERIFIED: break;
        }
        // The posted score must match the replay exactly. A post of 1500 whose replay ends on 1200
        // is refused, not ranked at 1200.
        if (v.score != shared->score)
            return reply(finish(error(422,
                                      "the replay ends on score " + std::to_string(v.score) +
                                          ", not the posted " + std::to_string(shared->score),
                                      version),
                                asked));
        runStoreCall([this, shared, version] { return postVerified(*shared, version); }, asked, reply);
    };
    // The store keeps the replay of a best score: the bytes travel with the post.
    shared->replay = bytes;
    // The post in `shared` must be complete by now, as `done` may already run on another thread
    // before submit returns.
    if (!m_verifiers->submit(std::move(bytes), std::move(done)))
        reply(finish(busy("every replay verifier is busy; try again shortly", asked.version), asked));
}

// The blocking form: passes a callback to the other handle and waits for it. The callback refers
// to local variables, which stay alive because this function does not return before `out` is set.
HttpResponse RankApi::handle(const HttpRequest& req, const std::string& remote, Clock::time_point now) {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<HttpResponse> out;
    handle(req, remote, now, [&](HttpResponse res) {
        std::lock_guard<std::mutex> lock(mutex);
        out = std::move(res);
        // Notified with the mutex held, so the waiting thread cannot return and destroy the
        // condition variable during the call.
        cv.notify_one();
    });
    // Locked only after the call above: a reply made on this same thread takes the mutex too, and
    // would deadlock if it were already held.
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return out.has_value(); });
    return std::move(*out);
}

std::optional<HttpResponse> RankApi::route(const HttpRequest& req, const std::string& remote,
                                           Clock::time_point now, Endpoint& endpoint, StoreCall& later,
                                           std::optional<Pending>& pending,
                                           std::optional<ScorePost>& direct) {
    // Lists, health and metrics are answered right here, without a store call being queued; only
    // uploads and replays can leave work behind.
    std::string target(req.target());
    std::string path = pathOf(target);
    endpoint = endpointOf(target);
    unsigned v = req.version();
    // HEAD is handled as GET throughout; finish removes the body at the end.
    bool get = req.method() == http::verb::get || req.method() == http::verb::head;
    switch (endpoint) {
        case Endpoint::UPLOAD:
            if (req.method() != http::verb::post) return methodNotAllowed("POST", v);
            return upload(req, remote, now, later, pending, direct);
        case Endpoint::REPLAY:
            if (!get) return methodNotAllowed("GET, HEAD", v);
            return replay(path, later);
        case Endpoint::LIST:
            if (!get) return methodNotAllowed("GET, HEAD", v);
            return list(path, now);
        case Endpoint::HEALTH:
            if (!get) return methodNotAllowed("GET, HEAD", v);
            return health(now);
        case Endpoint::METRICS: {
            if (!get) return methodNotAllowed("GET, HEAD", v);
            HttpResponse res{http::status::ok, v};
            res.set(http::field::content_type, "text/plain; version=0.0.4");
            res.body() = m_metrics.render();
            return res;
        }
        default: return error(404, "no such path", v);
    }
}

std::optional<HttpResponse> RankApi::upload(const HttpRequest& req, const std::string& remote,
                                            Clock::time_point now, StoreCall& later,
                                            std::optional<Pending>& pending,
                                            std::optional<ScorePost>& direct) {
    unsigned v = req.version();
    // The limit comes before any look at the body, so malformed posts use up an address's
    // allowance too.
    if (!m_limiter.allow(remote, now)) {
        m_limited.inc();
        HttpResponse res = error(429, "too many score posts; try again later", v);
        res.set(http::field::retry_after, "1");
        return res;
    }
    const std::string& body = req.body();
    if (body.size() > MAX_BODY_BYTES)
        return error(413, "body larger than " + std::to_string(MAX_BODY_BYTES) + " bytes", v);
    std::string lax = strictJsonProblem(body);
    if (!lax.empty()) return error(400, "body is not valid JSON: " + lax, v);
    Json::Value root;
    std::string errs;
    bool parsed = false;
    try {
        parsed = postReader().parse(body.data(), body.data() + body.size(), &root, &errs);
    } catch (const Json::Exception&) {
        // JsonCpp throws past its nesting limit instead of failing the parse.
        parsed = false;
        t_postReader.reset();
    }
    if (!parsed) return error(400, "body is not valid JSON", v);
    if (!root.isObject()) return error(400, "body is not a JSON object", v);
    // Indexing a missing member gives null, so an explicit null is reported as missing as well.
    const Json::Value& game = root["gameName"];
    const Json::Value& player = root["playerName"];
    // The member is spelled "socre" in the request itself; a body that sends "score" instead is
    // answered with "socre is missing".
    const Json::Value& score = root["socre"];
    if (game.isNull()) return error(400, "gameName is missing", v);
    if (!game.isString()) return error(400, "gameName is not a string", v);
    if (player.isNull()) return error(400, "playerName is missing", v);
    if (!player.isString()) return error(400, "playerName is not a string", v);
    if (score.isNull()) return error(400, "socre is missing", v);
    // Integers only: 12.0 and "12" are refused like 12.5.
    if (score.type() != Json::intValue && score.type() != Json::uintValue)
        return error(400, "socre is not an integer", v);
    // isInt64 has to come first: asInt64 throws on an unsigned value that does not fit, such as
    // 9223372036854775808.
    if (!score.isInt64() || score.asInt64() < 0 || score.asInt64() > MAX_SCORE)
        return error(400, "socre is outside 0 to 2147483647", v);
    if (!isValidUtf8(game.asString())) return error(400, "gameName is not valid UTF-8", v);
    std::string name = player.asString();
    std::string bad = checkPlayerName(name);
    if (!bad.empty()) return error(400, bad, v);
    if (game.asString() != GAME) return error(404, "unknown game", v);
    const Json::Value& replayText = root["replay"];
    const Json::Value& key = root["playerKey"];
    // Either field alone is an error: the missing one is null, which fails its isString test. A
    // post that gets past this block therefore has both or neither.
    if (!replayText.isNull() || !key.isNull()) {
        if (!replayText.isString()) return error(400, "replay is not a string", v);
        if (!key.isString()) return error(400, "playerKey is not a string", v);
        if (!isPlayerKey(key.asString())) return error(400, "playerKey is not 64 lowercase hex digits", v);
        std::optional<std::string> bytes = decodeBase64(replayText.asString());
        if (!bytes) return error(400, "replay is not base64", v);
        // Only the key's hash goes along with the post; the key itself goes no further than this
        // function.
        if (m_verifiers) {
            pending =
                Pending{std::move(name), score.asInt64(), playerKeyHash(key.asString()), std::move(*bytes)};
            return std::nullopt;
        }
    }
    // Reached by posts without a replay and, when no verifiers are set, by those with one.
    if (!m_acceptUnverified) {
        m_unverified.inc();
        return error(422, "a score is ranked only with the replay of its game", v);
    }
    // Counts an accepted post that carried a replay nobody could check, or that came without one
    // although verifiers are set. A plain post to a service without verifiers is not counted.
    if (!replayText.isNull() || m_verifiers) m_unverified.inc();
    direct = ScorePost{GAME, std::move(name), score.asInt64()};
    return std::nullopt;
}

// Records one post's outcome in the error count and health state, and tells whether the top list
// must be rebuilt. The cache is asked only about an improved score, since any other leaves the
// player's best as it was.
bool RankApi::noteOutcome(const std::optional<PostResult>& posted) {
    if (!posted) {
        m_storeErrors.inc();
        m_health.postFailed();
        return false;
    }
    m_health.postSucceeded();
    return posted->improved && m_top.noteImproved(posted->best);
}

HttpResponse RankApi::postAnswer(const std::optional<PostResult>& posted, unsigned v) {
    if (!posted) return error(503, "rankings are unavailable; try again later", v);
    return jsonResponse(200, "{\"rank\":" + std::to_string(posted->rank) + "}", v);
}

// Posts a single score without the group queue; verified posts come this way even when a queue
// exists. noteOutcome stands first in its condition so that it runs without a pool too.
HttpResponse RankApi::post(const std::string& name, int64_t score, unsigned v) {
    m_postsInFlight.add(1);
    std::optional<PostResult> posted = m_store.postScore(GAME, name, score);
    m_postsInFlight.add(-1);
    m_postCommits.inc();
    // Rebuilt before answering, so that the poster's next list shows the new score.
    if (noteOutcome(posted) && m_pool) m_top.refresh(Clock::now());
    return postAnswer(posted, v);
}

// Takes three store calls in a fixed order: owner, replay, score. The owner comes first so that a
// post under another player's name stops before its replay or score is stored. Nothing here undoes
// an earlier step when a later one fails.
HttpResponse RankApi::postVerified(const Pending& p, unsigned v) {
    // No value means that the store failed and gives a 503; false means that the name is bound to
    // a different key and gives a 403.
    std::optional<bool> mine = m_store.bindOwner(GAME, p.name, p.keyHash);
    if (!mine) {
        m_storeErrors.inc();
        m_health.postFailed();
        return error(503, "rankings are unavailable; try again later", v);
    }
    if (!*mine) {
        m_ownerRefused.inc();
        return error(403, "this name belongs to another player", v);
    }
    // The replay goes in first: once the score shows in the list, its replay is there.
    if (!m_store.keepReplay(GAME, p.name, p.score, p.replay)) {
        m_storeErrors.inc();
        m_health.postFailed();
        return error(503, "rankings are unavailable; try again later", v);
    }
    return post(p.name, p.score, v);
}

std::optional<HttpResponse> RankApi::replay(const std::string& path, StoreCall& later) {
    // endpointOf has already matched the prefix, so the substr stays within the path.
    std::optional<std::string> name =
        percentDecode(std::string_view(path).substr(std::strlen(REPLAY_PREFIX)));
    if (!name || name->empty()) return error(400, "the name is not percent-encoded UTF-8", 11);
    if (!isValidUtf8(*name)) return error(400, "the name is not percent-encoded UTF-8", 11);
    // The call owns its copy of the name, because `path` belongs to route and is gone by the time
    // a pool thread runs this.
    later = [this, name = std::move(*name)] {
        std::optional<std::string> bytes = m_store.replayOf(GAME, name);
        if (!bytes) {
            m_storeErrors.inc();
            return error(503, "rankings are unavailable; try again later", 11);
        }
        // An empty string is the store's answer for "none kept", unlike no value, which is a
        // failed call.
        if (bytes->empty()) return error(404, "no replay for that name", 11);
        HttpResponse res{http::status::ok, 11};
        res.set(http::field::content_type, "application/octet-stream");
        res.body() = std::move(*bytes);
        return res;
    };
    return std::nullopt;
}

HttpResponse RankApi::list(const std::string& path, Clock::time_point now) {
    unsigned status = 0;
    const char* message = nullptr;
    int n = listCount(path, status, message);
    if (n == 0) return error(status, message, 11);
    // The shared pointer keeps this snapshot alive for the whole answer, even if a refresh
    // replaces it meanwhile.
    std::shared_ptr<const TopListCache::Snapshot> snap = m_top.get(now);
    if (!snap) {
        m_storeErrors.inc();
        return error(503, "rankings are unavailable; try again later", 11);
    }
    HttpResponse res{http::status::ok, 11};
    res.set(http::field::content_type, "application/json");
    // With 150 entries cached, a count of 150 or 200 takes the ready-made body, while 100 has the
    // first 100 rendered anew.
    if (static_cast<size_t>(n) >= snap->entries.size())
        res.body() = snap->body;
    else
        res.body() = TopListCache::renderBody(snap->entries, static_cast<size_t>(n));
    return res;
}

// The short path for list requests that the cached snapshot answers whole. Null means only that
// the request must go through handle, which then finds the proper error or renders a shorter list.
std::shared_ptr<const TopListCache::Snapshot> RankApi::prebuilt(const HttpRequest& req,
                                                                Clock::time_point now) {
    auto start = Clock::now();
    // Only a plain HTTP/1.1 keep-alive GET qualifies; HEAD, older versions and closing connections
    // need the adjustments that finish makes.
    if (req.method() != http::verb::get || req.version() != 11 || !req.keep_alive()) return nullptr;
    std::string_view target = req.target();
    if (target.find('?') != std::string_view::npos) return nullptr;
    unsigned status = 0;
    const char* message = nullptr;
    int n = listCount(target, status, message);
    if (n == 0) return nullptr;
    std::shared_ptr<const TopListCache::Snapshot> snap = m_top.get(now);
    if (!snap || static_cast<size_t>(n) < snap->entries.size()) return nullptr;
    // finish is not passed on this path, so the request is recorded here. The null returns above
    // record nothing, or handle would count the request twice.
    record(Endpoint::LIST, 200, std::chrono::duration<double>(Clock::now() - start).count());
    return snap;
}

// Judges by the state that m_health keeps, which noteOutcome and postVerified update; failed list
// or replay reads raise the error count but are not reported to it from here.
HttpResponse RankApi::health(Clock::time_point now) {
    if (!m_health.healthy(now)) return error(503, "store unavailable", 11);
    return jsonResponse(200, "{\"status\":\"ok\"}", 11);
}

}  // namespace mossbell::server
