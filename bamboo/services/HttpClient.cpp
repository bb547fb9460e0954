/*
 * Runs HTTP requests through libcurl on one worker thread and hands the results back on the main
 * thread. send() copies a request into a job and keeps the request itself in m_inFlight; the
 * worker turns jobs into transfers and queues their results; deliver(), called from the director's
 * frame hook, finds each request by its id and runs its callbacks. The job and result queues and
 * the quit flag cross threads under m_mutex, while requests stay on the main thread. On shutdown
 * the worker must be joined before the queues are emptied and the multi handle is freed.
 */
#include "bamboo/services/HttpClient.h"

#include <curl/curl.h>

#include <cstring>
#include <string>

#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/services/HttpRequest.h"
#include "bamboo/services/HttpResponse.h"

namespace bamboo {

// All the worker needs, copied by value, so it never touches an HttpRequest or its reference
// count.
struct HttpClient::Job {
    uint64_t id = 0;
    HttpRequest::Type type = HttpRequest::Type::GET;
    std::string url;
    std::vector<char> body;
    std::vector<std::string> headers;
    long connectTimeoutMs = 0;
    long totalTimeoutMs = 0;
};

struct HttpClient::Result {
    uint64_t id = 0;
    bool succeed = false;
    long code = 0;
    std::vector<char> body;
    std::vector<std::string> headers;
    std::string error;
};

namespace {
HttpClient* g_instance = nullptr;
// Belongs to the process, not to a client, so a client made after destroyInstance() does not
// initialise libcurl again.
std::once_flag g_curlInit;

// One transfer on the worker: the job, the easy handle and what has arrived so far.
struct Transfer {
    std::unique_ptr<HttpClient::Job> job;
    std::unique_ptr<HttpClient::Result> result;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // libcurl writes into this array and its callbacks hold the Transfer's address, so a Transfer
    // must not move; it lives behind a unique_ptr.
    char errbuf[CURL_ERROR_SIZE] = {};
    bool tooLarge = false;

    ~Transfer() {
        // The handle goes first, as it still points at the header list and the job's body. It must
        // have left the multi handle before this.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::vector<char>& body = t->result->body;
    // Called once for each piece that arrives. Testing before the insert keeps the stored body
    // within the limit.
    if (body.size() + n > HttpClient::kMaxResponseBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer with a write error
    }
    body.insert(body.end(), data, data + n);
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // The data has no terminating zero, so the length must be given. The status line comes through
    // here as well and is kept; the blank line closing the headers is dropped.
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!line.empty()) t->result->headers.push_back(std::move(line));
    return n;
}

// Builds the easy handle; false (with the error set) when curl refuses the request.
bool setUp(Transfer& t) {
    t.easy = curl_easy_init();
    if (!t.easy) {
        t.result->error = "cannot create a transfer";
        return false;
    }
    const HttpClient::Job& job = *t.job;
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
    // The worker is not the main thread; signals for DNS time-outs would hit anyone.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // URLs may come from outside (settings, servers): never reach files or other schemes.
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(e, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, job.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, job.totalTimeoutMs);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    for (const auto& h : job.headers) t.headers = curl_slist_append(t.headers, h.c_str());
    if (job.type == HttpRequest::Type::POST) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The body lives in the job until the transfer ends, so curl need not copy it.
        // Never null: a null body would make curl read the process's standard input.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, job.body.empty() ? "" : job.body.data());
        // An explicit size lets the body hold zero bytes; without it libcurl would look for a
        // terminator, which the vector does not have.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
        // Servers that do not answer "100 Continue" would otherwise stall larger bodies.
        t.headers = curl_slist_append(t.headers, "Expect:");
    }
    // Set once the list is complete. libcurl does not copy it, so it stays in the Transfer until
    // the handle is cleaned up.
    if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    return true;
}

void finish(Transfer& t, CURLcode code) {
    HttpClient::Result& r = *t.result;
    // Tells whether the transfer worked, not what the server thought of it: a 404 answer counts as
    // success with code 404.
    r.succeed = code == CURLE_OK;
    // Read for failures too, since a transfer may break off after the status arrived. Without any
    // response it stays 0.
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.code);
    if (r.succeed) return;
    // Tested first because libcurl itself would only report a failed write.
    if (t.tooLarge)
        r.error = "response larger than " + std::to_string(HttpClient::kMaxResponseBytes) + " bytes";
    else
        r.error = t.errbuf[0] ? t.errbuf : curl_easy_strerror(code);
}
}  // namespace

HttpClient* HttpClient::getInstance() {
    if (!g_instance) g_instance = new HttpClient();
    return g_instance;
}

void HttpClient::destroyInstance() {
    HttpClient* c = g_instance;
    if (!c) return;
    // Cleared first, so code run by the releases below cannot get this dying client from
    // getInstance().
    g_instance = nullptr;
    if (c->m_delivering) {
        // Called from a callback: deliver() is still using the client and deletes it when done.
        c->m_doomed = true;
        // The worker and the requests go at once; just the object itself waits for deliver() to
        // return.
        c->stopWorker();
        c->releaseAll();
        return;
    }
    delete c;
}

// The thread that creates the client counts as the main one from then on, and send() refuses all
// others.
HttpClient::HttpClient() : m_mainThread(std::this_thread::get_id()) {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_multi = curl_multi_init();
    Director* d = Director::getInstance();
    d->addFrameHook(this, [this] { deliver(); });
    // Callbacks reach into screens; none may run once the director starts tearing down.
    d->addShutdownHook(this, [] { HttpClient::destroyInstance(); });
}

HttpClient::~HttpClient() {
    stopWorker();
    releaseAll();
    // Needs the worker joined: workerLoop() takes its remaining handles out of the multi handle as
    // it leaves.
    if (m_multi) curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    if (Director* d = Director::getInstanceIfAlive()) d->removeFrameHook(this);
}

void HttpClient::stopWorker() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        m_quit = true;
    }
    m_cv.notify_all();
    // The worker may be waiting in curl_multi_poll() instead of on the condition, so both are
    // woken. After a join it is no longer joinable, so a second call does no harm.
    if (m_multi) curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    if (m_worker.joinable()) m_worker.join();
}

// Call it after stopWorker(); a running worker could still add results behind the clearing.
void HttpClient::releaseAll() {
    if (!m_inFlight.empty())
        BBLOG("http: shutting down with %zu request(s) unfinished; their callbacks are dropped",
              m_inFlight.size());
    // Releasing may run destructors of callback targets; take the map out first.
    std::map<uint64_t, HttpRequest*> requests;
    requests.swap(m_inFlight);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_incoming.clear();
        m_done.clear();
    }
    for (auto& r : requests) r.second->release();
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    // A refused request is not retained and gets no callback, here and in the checks below.
    if (std::this_thread::get_id() != m_mainThread) {
        BBLOG("http: request '%s' sent from another thread; refused", request->getTag().c_str());
        return;
    }
    if (m_doomed) return;
    if (request->getUrl().empty()) {
        BBLOG("http: request '%s' has no URL; refused", request->getTag().c_str());
        return;
    }
    if (!m_multi) {
        logOnce("http-multi", "http: libcurl could not start; requests are refused");
        return;
    }
    auto job = std::make_unique<Job>();
    job->id = m_nextId++;
    job->type = request->getRequestType();
    job->url = request->getUrl();
    job->body = request->getRequestData();
    job->headers = request->getHeaders();
    // The request's own value wins if positive; otherwise the client's setting in seconds is
    // converted, so 30 becomes 30000.
    job->connectTimeoutMs =
        request->getConnectTimeoutMs() > 0 ? request->getConnectTimeoutMs() : m_connectTimeoutS * 1000L;
    job->totalTimeoutMs =
        request->getTotalTimeoutMs() > 0 ? request->getTotalTimeoutMs() : m_totalTimeoutS * 1000L;

    // Held until deliver() or releaseAll() lets go, so the caller may drop its reference right
    // away. Sending the same request twice gives two ids and two references.
    request->retain();
    m_inFlight[job->id] = request;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_incoming.push_back(std::move(job));
    }
    // The thread starts with the first request and then stays, idle or busy, until stopWorker().
    if (!m_worker.joinable()) m_worker = std::thread(&HttpClient::workerLoop, this);
    m_cv.notify_one();
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

void HttpClient::workerLoop() {
    CURLM* multi = static_cast<CURLM*>(m_multi);
    // Belongs to the worker alone, so it needs no lock. The key is the easy handle because that is
    // what libcurl reports when a transfer ends.
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    auto complete = [this](std::unique_ptr<Result> r) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done.push_back(std::move(r));
    };
    for (;;) {
        std::vector<std::unique_ptr<Job>> jobs;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Idle: sleep on the condition; busy: curl_multi_poll below does the waiting.
            if (active.empty()) m_cv.wait(lock, [this] { return m_quit || !m_incoming.empty(); });
            if (m_quit) break;
            jobs.swap(m_incoming);
        }
        for (auto& job : jobs) {
            auto t = std::make_unique<Transfer>();
            t->result = std::make_unique<Result>();
            t->result->id = job->id;
            t->job = std::move(job);
            // A transfer that cannot start still yields a result, so its callback runs with an
            // error instead of never.
            if (!setUp(*t) || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
                if (t->result->error.empty()) t->result->error = "cannot start the transfer";
                complete(std::move(t->result));
                continue;
            }
            CURL* easy = t->easy;
            active[easy] = std::move(t);
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = active.find(msg->easy_handle);
            if (it == active.end()) continue;
            CURLcode code = msg->data.result;  // msg is invalid once the handle is removed
            // Must come before the erase below, which destroys the Transfer and with it the
            // handle.
            curl_multi_remove_handle(multi, it->first);
            finish(*it->second, code);
            complete(std::move(it->second->result));
            active.erase(it);
        }
        // Sleeps until a socket is ready, a wakeup comes from send() or stopWorker(), or a second
        // has passed. With nothing active the loop goes back to the condition.
        if (!active.empty()) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Shutting down: cancel whatever is still in flight.
    for (auto& t : active) curl_multi_remove_handle(multi, t.first);
}

void HttpClient::deliver() {
    std::vector<std::unique_ptr<Result>> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapped out so that callbacks run without the lock; one that calls send() would
        // otherwise block on the same mutex.
        done.swap(m_done);
    }
    m_delivering = true;
    for (auto& r : done) {
        // A callback has destroyed the client, and releaseAll() has already let go of the
        // remaining requests.
        if (m_doomed) break;
        auto it = m_inFlight.find(r->id);
        if (it == m_inFlight.end()) continue;
        HttpRequest* request = it->second;
        // Out of the map before the callbacks, so that releaseAll() called from one of them does
        // not release this request as well; its reference is dropped below.
        m_inFlight.erase(it);

        auto* response = new HttpResponse(request);
        response->setSucceed(r->succeed);
        response->setResponseCode(r->code);
        response->setResponseData(std::move(r->body));
        response->setResponseHeaders(std::move(r->headers));
        response->setErrorBuffer(r->error);
        if (!r->succeed)
            BBLOG("http: '%s' %s failed: %s", request->getTag().c_str(), request->getUrl().c_str(),
                  r->error.c_str());

        // A request with both a target and a callback function gets both calls, the target's
        // first.
        if (Ref* target = request->getTarget())
            if (SEL_HttpResponse sel = request->getSelector()) (target->*sel)(this, response);
        // A copy: the callback may replace itself on the request.
        if (HttpRequest::Callback cb = request->getCallback()) cb(this, response);
        // A callback that wants to keep the response must retain it before it returns.
        response->release();
        request->release();
    }
    m_delivering = false;
    // Must stay the last statement, since no member may be used after it.
    if (m_doomed) delete this;
}

}  // namespace bamboo
