#pragma once
// Asynchronous HTTP on libcurl. Transfers run on one worker thread (many at once); each
// completion is handed back on the main thread during Director::step, in the order the
// transfers finished. A request and its callback target stay retained from send() until the
// callback has run. Shutting down (destroyInstance, or Director::destroyInstance) cancels the
// transfers in flight and drops their callbacks, releasing every request.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bamboo {

class HttpRequest;

class HttpClient {
public:
    // The client, created on first use and tied to the current director.
    static HttpClient* getInstance();
    // Cancels everything in flight without calling back; safe with nothing in flight.
    static void destroyInstance();

    // Queues a request (retained until its callback ran). Main thread only; a request without
    // a URL or sent from another thread is refused with a log line.
    void send(HttpRequest* request);

    // Defaults for requests that set no timeouts of their own, in seconds.
    void setTimeoutForConnect(int seconds) { m_connectTimeoutS = seconds > 0 ? seconds : 30; }
    int getTimeoutForConnect() const { return m_connectTimeoutS; }
    // Limit on the whole transfer, from connecting to the last byte.
    void setTimeoutForRead(int seconds) { m_totalTimeoutS = seconds > 0 ? seconds : 60; }
    int getTimeoutForRead() const { return m_totalTimeoutS; }

    // Requests sent whose callbacks have not run yet.
    size_t getPendingCount() const { return m_inFlight.size(); }

    // Bodies above this many bytes fail the transfer instead of filling memory.
    static constexpr size_t kMaxResponseBytes = 32u << 20;

    // Internal: a request as the worker sees it (copied on send) and a finished transfer.
    struct Job;
    struct Result;

private:
    HttpClient();
    ~HttpClient();
    void workerLoop();
    // Frame hook: runs the callbacks of finished transfers.
    void deliver();
    void stopWorker();
    void releaseAll();

    void* m_multi = nullptr;  // CURLM*, driven by the worker only (wakeup is thread-safe)
    std::thread m_worker;
    std::thread::id m_mainThread;
    std::mutex m_mutex;  // guards m_incoming, m_done, m_quit
    std::condition_variable m_cv;
    std::vector<std::unique_ptr<Job>> m_incoming;
    std::vector<std::unique_ptr<Result>> m_done;
    bool m_quit = false;

    // Main thread only.
    std::map<uint64_t, HttpRequest*> m_inFlight;  // retained
    uint64_t m_nextId = 1;
    bool m_delivering = false;
    bool m_doomed = false;  // destroyInstance() ran inside a callback
    int m_connectTimeoutS = 30;
    int m_totalTimeoutS = 60;
};

}  // namespace bamboo
