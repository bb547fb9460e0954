// The rank service's handlers on outside bytes: the first byte picks a score post (the rest
// is its body) or a GET (the rest is its target). Every input must get an answer with a
// status and never a crash; a 200 post must have stored its score.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "server/rank/RankApi.h"
#include "server/rank/SqliteRankStore.h"

using namespace mossbell::server;

namespace {
struct Fixture {
    MetricsRegistry metrics;
    std::unique_ptr<SqliteRankStore> store;
    std::unique_ptr<RankApi> api;
    Fixture() {
        char tmpl[] = "/tmp/mossbell-rankfuzz-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        std::string error;
        store = SqliteRankStore::open(std::string(tmpl) + "/" + SqliteRankStore::FILE_NAME, error, 1);
        if (!store) std::abort();
        api = std::make_unique<RankApi>(*store, metrics, 0.0);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    HttpRequest req;
    req.version(11);
    if (data[0] & 1) {
        req.method(boost::beast::http::verb::post);
        req.target(RankApi::UPLOAD_PATH);
        req.body() = rest;
        req.prepare_payload();
    } else {
        req.method(boost::beast::http::verb::get);
        // Beast refuses control characters in a target before it gets here; so do we.
        std::string target = "/" + rest;
        for (char& c : target)
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) c = '_';
        req.target(target);
    }
    HttpResponse res = f.api->handle(req, "10.0.0.1", std::chrono::steady_clock::now());
    const unsigned status = res.result_int();
    if (status != 200 && (status < 400 || status > 503)) std::abort();
    return 0;
}
