// The rank service's handlers called directly (no socket), on both stores: every bad input,
// the list and its cache, the post limit, methods, paths and metrics.
#include <json/json.h>

#include <chrono>
#include <sstream>

#include <boost/beast/http/write.hpp>

#include "StoreFixture.h"
#include "server/rank/RankApi.h"

namespace http = boost::beast::http;
using mossbell::server::HttpRequest;
using mossbell::server::HttpResponse;
using mossbell::server::MetricsRegistry;
using mossbell::server::RankApi;
using Clock = std::chrono::steady_clock;

namespace {

// A body that does not parse is a non-fatal failure: the test goes on with whatever value the
// reader left, and the message shows the body.
Json::Value parse(const std::string& body) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string errs;
    EXPECT_TRUE(r->parse(body.data(), body.data() + body.size(), &v, &errs)) << body;
    return v;
}

// The arguments are raw JSON text, not values, so the caller supplies the quotes. That lets a test
// send the wrong type: post("12", "5") makes playerName a number. The score's member name is
// spelled "socre", and the bad-post cases expect "score" to be refused.
std::string post(const std::string& player, const std::string& score,
                 const std::string& game = "\"mossbell\"") {
    return "{\"gameName\":" + game + ",\"playerName\":" + player + ",\"socre\":" + score + "}";
}

}  // namespace

// Passes requests straight to RankApi::handle() with an address and a time of the test's choosing.
// The time is m_now, which stands still until a test moves it, so nothing here depends on how fast
// the test runs.
class RankApiTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // GTEST_SKIP and ASSERT only return from the base SetUp(), so control comes back here even
        // when m_store is still null. Without this check the next line would dereference it.
        if (IsSkipped() || HasFatalFailure()) return;
        m_api = std::make_unique<RankApi>(*m_store, m_metrics, m_postRate, std::chrono::milliseconds(0));
    }
    // Builds an HTTP/1.1 request (version 11). prepare_payload() sets the length header from the
    // body, so it has to follow the body's assignment. `from` stands for the client address that a
    // socket would supply, and the post limit is counted against it.
    HttpResponse call(http::verb method, const std::string& target, const std::string& body = "",
                      const std::string& from = "10.0.0.1") {
        HttpRequest req{method, target, 11};
        req.body() = body;
        req.prepare_payload();
        return m_api->handle(req, from, m_now);
    }
    HttpResponse upload(const std::string& body, const std::string& from = "10.0.0.1") {
        return call(http::verb::post, RankApi::UPLOAD_PATH, body, from);
    }
    // The default of 200 is the largest count the service accepts; 201 is answered with 400. The
    // status check is non-fatal, so a refused list is still parsed and returned.
    Json::Value list(int n = 200) {
        HttpResponse res = call(http::verb::get, "/vardo/api/rank/mossbell/" + std::to_string(n));
        EXPECT_EQ(res.result_int(), 200u);
        return parse(res.body());
    }

    MetricsRegistry m_metrics;
    // At 0 posts are not limited: the test of the top 200 sends more than 230 from one address
    // without moving m_now, and expects the first 230 to answer 200.
    double m_postRate = 0;
    Clock::time_point m_now = Clock::now();
    std::unique_ptr<RankApi> m_api;
};

// Follows four posts by three players. ann's 100 ranks 1; bob's equal 100 came later and ranks 2;
// 250 goes to the top. ann's 20 does not replace her 100, so she is told rank 2, behind the 250,
// and the list has three entries rather than four.
TEST_P(RankApiTest, PostAnswersTheRankAndTheListShowsBestScoresInOrder) {
    HttpResponse res = upload(post("\"ann\"", "100"));
    EXPECT_EQ(res.result_int(), 200u);
    EXPECT_EQ(res[http::field::content_type], "application/json");
    // Compared as text, so a space or an extra member in the answer would fail the test too.
    EXPECT_EQ(res.body(), "{\"rank\":1}");
    EXPECT_EQ(upload(post("\"bob\"", "100")).body(), "{\"rank\":2}");
    // Two layers of escaping: the C++ literal yields the JSON string "q\"uo\\te", which decodes to
    // the name q"uo\te. The list below must give back the decoded name.
    EXPECT_EQ(upload(post("\"q\\\"uo\\\\te\"", "250")).body(), "{\"rank\":1}");
    EXPECT_EQ(upload(post("\"ann\"", "20")).body(), "{\"rank\":2}");  // the best counts

    Json::Value l = list();
    EXPECT_EQ(l["responseCode"].asString(), "00");
    ASSERT_EQ(l["socreRank"].size(), 3u);
    EXPECT_EQ(l["socreRank"][0]["username"].asString(), "q\"uo\\te");
    EXPECT_EQ(l["socreRank"][0]["socre"].asInt(), 250);
    EXPECT_EQ(l["socreRank"][1]["username"].asString(), "ann");
    EXPECT_EQ(l["socreRank"][2]["username"].asString(), "bob");
    EXPECT_EQ(list(2)["socreRank"].size(), 2u);
}

// The scores run from 0 to 229, so the best 200 are 229 down to 30, and entry 199 is the last one.
// The list is also read before the first post, so an empty list that was kept would show up as a
// wrong size later.
TEST_P(RankApiTest, ListHoldsTheTop200AndFollowsEveryChange) {
    EXPECT_EQ(list()["socreRank"].size(), 0u);  // an empty list is still a list
    for (int i = 0; i < 230; ++i)
        ASSERT_EQ(upload(post("\"p" + std::to_string(i) + "\"", std::to_string(i))).result_int(), 200u);
    Json::Value l = list();
    ASSERT_EQ(l["socreRank"].size(), 200u);
    EXPECT_EQ(l["socreRank"][0]["socre"].asInt(), 229);
    EXPECT_EQ(l["socreRank"][199]["socre"].asInt(), 30);
    // A score below the cut leaves the list as it was; one above enters it at once.
    upload(post("\"low\"", "3"));
    // 3 is below the 30 in last place, so the end of the list must not move.
    EXPECT_EQ(list()["socreRank"][199]["socre"].asInt(), 30);
    upload(post("\"top\"", "1000"));
    EXPECT_EQ(list()["socreRank"][0]["username"].asString(), "top");
    // Posts through another connection (another process) show up too.
    auto other = open();
    ASSERT_NE(other, nullptr);
    // Goes through a second store object and not through m_api, so the API sees no upload that
    // would tell it of the change. The next list must show it all the same, with m_now unchanged.
    other->postScore("mossbell", "elsewhere", 5000);
    EXPECT_EQ(list()["socreRank"][0]["username"].asString(), "elsewhere");
}

// One refused upload: `what` labels it in failure messages, `body` is the exact text sent, and
// `status` is the answer expected.
struct BadPost {
    const char* what;
    std::string body;
    unsigned status;
};

// The cases go one after another to the same store, and the list is read once at the end, so a
// single case that stored something fails the test.
TEST_P(RankApiTest, BadPostsGetAJsonErrorAndStoreNothing) {
    // Where there is a limit, the case sits just past it: 2147483648 is one above the largest
    // score and 65 bytes one above the longest name, both accepted in the next test. 5.0 and 1e3
    // are whole numbers but are refused for how they are written. The oversized body is a valid
    // post padded with spaces, so only its size is at fault. One literal is split after \xae
    // because the "e" that follows would be read as another hex digit.
    const std::vector<BadPost> cases = {
        {"empty body", "", 400},
        {"not JSON", "score=5", 400},
        {"cut off", "{\"gameName\":\"mossbell\"", 400},
        {"trailing junk", post("\"ann\"", "5") + "x", 400},
        {"array", "[1,2]", 400},
        {"number", "5", 400},
        {"no gameName", "{\"playerName\":\"ann\",\"socre\":5}", 400},
        {"no playerName", "{\"gameName\":\"mossbell\",\"socre\":5}", 400},
        {"no socre", "{\"gameName\":\"mossbell\",\"playerName\":\"ann\"}", 400},
        {"score spelled right is not the member",
         "{\"gameName\":\"mossbell\",\"playerName\":\"ann\",\"score\":5}", 400},
        {"gameName a number", post("\"ann\"", "5", "7"), 400},
        {"playerName a number", post("12", "5"), 400},
        {"playerName null", post("null", "5"), 400},
        {"socre a string", post("\"ann\"", "\"5\""), 400},
        {"socre fractional", post("\"ann\"", "5.5"), 400},
        {"socre a real", post("\"ann\"", "5.0"), 400},
        {"socre exponent", post("\"ann\"", "1e3"), 400},
        {"socre true", post("\"ann\"", "true"), 400},
        {"socre negative", post("\"ann\"", "-1"), 400},
        {"socre 2^31", post("\"ann\"", "2147483648"), 400},
        {"socre huge", post("\"ann\"", "99999999999999999999999"), 400},
        {"name empty", post("\"\"", "5"), 400},
        {"name 65 bytes", post("\"" + std::string(65, 'a') + "\"", "5"), 400},
        {"name bad UTF-8", post("\"a\xff\"", "5"), 400},
        {"name overlong UTF-8", post("\"\xc0\xaf\"", "5"), 400},
        {"name surrogate", post("\"\xed\xa0\x80\"", "5"), 400},
        {"name cut UTF-8", post("\"\xe7\x86\"", "5"), 400},
        {"name NUL", post("\"a\\u0000b\"", "5"), 400},
        {"name newline", post("\"a\\nb\"", "5"), 400},
        {"name DEL", post("\"a\x7f\"", "5"), 400},
        {"name C1 control", post("\"a\xc2\x85\"", "5"), 400},
        {"name right-to-left override", post("\"ann\\u202Eeve\"", "5"), 400},
        {"name right-to-left override as UTF-8",
         post("\"ann\xe2\x80\xae"
              "eve\"",
              "5"),
         400},
        {"name left-to-right isolate", post("\"\\u2066ann\"", "5"), 400},
        {"name pop directional isolate", post("\"ann\\u2069\"", "5"), 400},
        {"name right-to-left mark", post("\"ann\\u200F\"", "5"), 400},
        {"name byte order mark", post("\"\\uFEFF\"", "5"), 400},
        {"name zero-width space inside", post("\"an\\u200Bn\"", "5"), 400},
        {"name zero-width joiner alone", post("\"\\u200D\"", "5"), 400},
        {"name a single space", post("\" \"", "5"), 400},
        {"name only spaces and joiners", post("\" \\u3000\\u200C \"", "5"), 400},
        {"name Hangul filler", post("\"\\u3164\"", "5"), 400},
        {"comment", "/* hi */" + post("\"ann\"", "5"), 400},
        {"line comment", post("\"ann\"", "5") + "// hi", 400},
        {"byte order mark", "\xef\xbb\xbf" + post("\"ann\"", "5"), 400},
        {"socre leading zero", post("\"ann\"", "05"), 400},
        {"socre zeros", post("\"ann\"", "00"), 400},
        {"duplicate member",
         "{\"gameName\":\"mossbell\",\"playerName\":\"a\",\"playerName\":\"b\",\"socre\":5}", 400},
        {"deep nesting", std::string(100, '[') + std::string(100, ']'), 400},
        {"unknown game", post("\"ann\"", "5", "\"othergame\""), 404},
        {"body over 1 MiB", post("\"ann\"", "5") + std::string(RankApi::MAX_BODY_BYTES, ' '), 413},
    };
    for (const BadPost& c : cases) {
        HttpResponse res = upload(c.body);
        EXPECT_EQ(res.result_int(), c.status) << c.what;
        EXPECT_EQ(res[http::field::content_type], "application/json") << c.what;
        Json::Value v = parse(res.body());
        EXPECT_TRUE(v["error"].isString() && !v["error"].asString().empty()) << c.what;
    }
    EXPECT_EQ(list()["socreRank"].size(), 0u);
    // Asks the store itself, because the API answers 404 for this game and so could not show a row
    // stored under it.
    EXPECT_EQ(m_store->top("othergame", 10)->size(), 0u);
}

// The accepting side of the limits in the previous test: a name of exactly 64 bytes and the scores
// 0 and 2147483647. The names must come back byte for byte, which also shows that they are stored
// decoded.
TEST_P(RankApiTest, NamesAtTheLimitsAreAccepted) {
    const std::string longest(64, 'n');
    const std::string panda = "\xe7\x86\x8a\xe7\x8c\xab\xf0\x9f\x90\xbc";  // 熊猫🐼
    EXPECT_EQ(upload(post("\"" + longest + "\"", "0")).result_int(), 200u);
    EXPECT_EQ(upload(post("\"" + panda + "\"", "2147483647")).result_int(), 200u);
    EXPECT_EQ(upload(post("\"\\u718a\"", "7")).result_int(), 200u);  // an escape that decodes to UTF-8
    // Joiners inside an emoji sequence, spaces between words, a "/" or a zero in a name: fine.
    const std::string family = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";
    EXPECT_EQ(upload(post("\"" + family + "\"", "1")).result_int(), 200u);
    EXPECT_EQ(upload(post("\"ann / 007\"", "0")).result_int(), 200u);
    Json::Value l = list();
    ASSERT_EQ(l["socreRank"].size(), 5u);
    EXPECT_EQ(l["socreRank"][0]["username"].asString(), panda);
    EXPECT_EQ(l["socreRank"][1]["username"].asString(), "\xe7\x86\x8a");
    EXPECT_EQ(l["socreRank"][2]["username"].asString(), family);
    // This name and "ann / 007" both have 0. The one posted first stands ahead, although its name
    // sorts after the other, so ties go by time and not by name.
    EXPECT_EQ(l["socreRank"][3]["username"].asString(), longest);
    EXPECT_EQ(l["socreRank"][4]["username"].asString(), "ann / 007");
}

// Separates three kinds of refusal: 405 for a known path with the wrong method, 404 for an unknown
// path or game, and 400 for a count that is not a number from 1 to 200. A query string after a
// valid count does no harm.
TEST_P(RankApiTest, PathsMethodsAndCounts) {
    struct Case {
        http::verb method;
        const char* target;
        unsigned status;
    };
    const Case cases[] = {
        {http::verb::get, "/vardo/api/rank/uploadScore", 405},
        {http::verb::put, "/vardo/api/rank/uploadScore", 405},
        {http::verb::post, "/vardo/api/rank/mossbell/200", 405},
        {http::verb::delete_, "/healthz", 405},
        {http::verb::get, "/vardo/api/rank/othergame/200", 404},
        {http::verb::get, "/vardo/api/rank/mossbell", 404},
        {http::verb::get, "/", 404},
        {http::verb::get, "/vardo/api/rank/mossbell/0", 400},
        {http::verb::get, "/vardo/api/rank/mossbell/201", 400},
        {http::verb::get, "/vardo/api/rank/mossbell/abc", 400},
        {http::verb::get, "/vardo/api/rank/mossbell/-5", 400},
        {http::verb::get, "/vardo/api/rank/mossbell/200?x=1", 200},
        {http::verb::get, "/healthz", 200},
    };
    for (const Case& c : cases) {
        HttpResponse res = call(c.method, c.target);
        EXPECT_EQ(res.result_int(), c.status) << c.target;
        // HTTP requires a 405 answer to name the methods that are allowed.
        if (c.status == 405) {
            EXPECT_FALSE(res[http::field::allow].empty()) << c.target;
        }
        if (c.status >= 400) {
            EXPECT_TRUE(parse(res.body())["error"].isString()) << c.target;
        }
    }
    // HEAD must announce the length of the body that GET would send, while sending none. No post
    // comes between the two calls, so both describe the same list.
    HttpResponse head = call(http::verb::head, "/vardo/api/rank/mossbell/200");
    EXPECT_EQ(head.result_int(), 200u);
    EXPECT_TRUE(head.body().empty());
    EXPECT_EQ(head[http::field::content_length],
              std::to_string(call(http::verb::get, "/vardo/api/rank/mossbell/200").body().size()));
}

// prebuilt() returns a finished response for the common list request, or null to leave the request
// to handle(). Both paths must give the client the same bytes, so a change to the headers or the
// body in one has to be matched in the other.
TEST_P(RankApiTest, PrebuiltListIsTheResponseHandleWouldSerialise) {
    for (int i = 0; i < 3; ++i) upload(post("\"p" + std::to_string(i) + "\"", std::to_string(i * 10)));
    auto request = [](http::verb method, const char* target, unsigned version) {
        HttpRequest req{method, target, version};
        req.prepare_payload();
        return req;
    };
    HttpRequest get = request(http::verb::get, "/vardo/api/rank/mossbell/200", 11);
    auto snap = m_api->prebuilt(get, m_now);
    ASSERT_NE(snap, nullptr);
    // Beast's stream operator writes the whole message, so the comparison covers the status line
    // and the headers as well as the body.
    std::ostringstream serialised;
    serialised << m_api->handle(get, "10.0.0.1", m_now);
    EXPECT_EQ(snap->wire, serialised.str());
    // Three players are stored, so a count of 3 asks for the whole list just as 200 does. The 2
    // further down asks for only part of it and gets null.
    EXPECT_NE(m_api->prebuilt(request(http::verb::get, "/vardo/api/rank/mossbell/3", 11), m_now), nullptr);

    // Everything else is left to handle(): other versions, closing, part of the list, queries.
    HttpRequest closing = get;
    // For HTTP/1.1 this adds "Connection: close". It is done on a copy, since `get` is used again
    // below.
    closing.keep_alive(false);
    // Each request differs from `get` in one respect, so a failure points to the condition that
    // was missed.
    const HttpRequest others[] = {
        request(http::verb::get, "/vardo/api/rank/mossbell/200", 10),
        closing,
        request(http::verb::head, "/vardo/api/rank/mossbell/200", 11),
        request(http::verb::get, "/vardo/api/rank/mossbell/2", 11),
        request(http::verb::get, "/vardo/api/rank/mossbell/200?x=1", 11),
        request(http::verb::get, "/vardo/api/rank/othergame/200", 11),
        request(http::verb::get, "/vardo/api/rank/mossbell/201", 11),
        request(http::verb::post, "/vardo/api/rank/mossbell/200", 11),
    };
    for (const HttpRequest& req : others) EXPECT_EQ(m_api->prebuilt(req, m_now), nullptr) << req;

    // A change shows up in the prebuilt response as in the list.
    upload(post("\"top\"", "1000"));
    // Asks for a new snapshot after the post and compares it with a new answer from handle(), so
    // neither path may go on serving the list from before the change.
    snap = m_api->prebuilt(get, m_now);
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(parse(snap->body)["socreRank"][0]["username"].asString(), "top");
    std::ostringstream again;
    again << m_api->handle(get, "10.0.0.1", m_now);
    EXPECT_EQ(snap->wire, again.str());
}

// At 2.0 posts a second an address starts with two tokens, so two posts at the same m_now pass and
// the third gets 429. The API is built anew because SetUp() made one without a limit; the store
// and the metrics stay the same.
TEST_P(RankApiTest, PostsBeyondTheRateOfOneAddressAreRefused) {
    m_api = std::make_unique<RankApi>(*m_store, m_metrics, 2.0, std::chrono::milliseconds(0));
    EXPECT_EQ(upload(post("\"ann\"", "1")).result_int(), 200u);
    EXPECT_EQ(upload(post("\"ann\"", "2")).result_int(), 200u);
    HttpResponse refused = upload(post("\"ann\"", "3"));
    EXPECT_EQ(refused.result_int(), 429u);
    EXPECT_TRUE(parse(refused.body())["error"].isString());
    // The list shows a player's best score, so a stored 3 would have replaced the 2.
    EXPECT_EQ(list()["socreRank"][0]["socre"].asInt(), 2);  // the refused post was not stored
    EXPECT_EQ(upload(post("\"bob\"", "1"), "10.0.0.2").result_int(), 200u);  // other addresses go on
    // Lists are never limited.
    for (int i = 0; i < 5; ++i) list();
    // Half a second at 2 tokens a second gives back exactly one: the next post passes and the one
    // after it is refused. The clock is moved by hand, so there is no sleep.
    m_now += std::chrono::milliseconds(500);  // one token back
    EXPECT_EQ(upload(post("\"ann\"", "4")).result_int(), 200u);
    EXPECT_EQ(upload(post("\"ann\"", "5")).result_int(), 429u);
}

// The registry belongs to the fixture and starts empty for each test, so exact counts can be
// expected. Two uploads, of which "nope" fails, give 2 requests and 1 error. A failed request is
// timed as well, hence 2 in the latency count. The unknown path is counted under "other".
TEST_P(RankApiTest, MetricsCountRequestsErrorsAndLatencyByEndpoint) {
    upload(post("\"ann\"", "1"));
    upload("nope");
    list();
    call(http::verb::get, "/nowhere");
    HttpResponse res = call(http::verb::get, "/metrics");
    EXPECT_EQ(res.result_int(), 200u);
    EXPECT_EQ(res[http::field::content_type], "text/plain; version=0.0.4");
    const std::string& m = res.body();
    // The newline is part of the search, so a count of 2 is not found inside 20 or 21.
    EXPECT_NE(m.find("mossbell_rank_requests_total{endpoint=\"upload_score\"} 2\n"), std::string::npos) << m;
    EXPECT_NE(m.find("mossbell_rank_errors_total{endpoint=\"upload_score\"} 1\n"), std::string::npos);
    EXPECT_NE(m.find("mossbell_rank_requests_total{endpoint=\"rank_list\"} 1\n"), std::string::npos);
    EXPECT_NE(m.find("mossbell_rank_errors_total{endpoint=\"other\"} 1\n"), std::string::npos);
    EXPECT_NE(m.find("mossbell_rank_request_seconds_count{endpoint=\"upload_score\"} 2\n"),
              std::string::npos);
    // The +Inf bucket takes in requests of any duration, so it equals the number of lists however
    // slow the machine is.
    EXPECT_NE(m.find("mossbell_rank_request_seconds_bucket{endpoint=\"rank_list\",le=\"+Inf\"} 1\n"),
              std::string::npos);
    // Looks for the type line alone, which must be there even though no store error has been
    // provoked.
    EXPECT_NE(m.find("# TYPE mossbell_rank_store_errors_total counter"), std::string::npos);
}

// Each test above runs once per store, with the store's name at the end, as in
// Stores/RankApiTest.PathsMethodsAndCounts/sqlite.
INSTANTIATE_FOR_EVERY_STORE(RankApiTest);
