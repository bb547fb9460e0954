#pragma once
// One HTTP request for HttpClient: method, URL, body, headers, a tag for the logs, timeouts
// and the completion callback. The request keeps its callback target alive (retained) until
// the request itself goes, and HttpClient keeps the request until its callback has run.
#include <functional>
#include <string>
#include <vector>

#include "bamboo/core/Ref.h"

namespace bamboo {

class HttpClient;
class HttpResponse;

// Completion handler: the client that ran the request and its response.
using SEL_HttpResponse = void (Ref::*)(HttpClient* client, HttpResponse* response);
#define httpresponse_selector(_SELECTOR) static_cast<bamboo::SEL_HttpResponse>(&_SELECTOR)

class HttpRequest : public Ref {
public:
    enum class Type { GET, POST };
    using Callback = std::function<void(HttpClient*, HttpResponse*)>;

    // A new GET request without URL; autoreleased.
    static HttpRequest* create();
    HttpRequest() = default;
    ~HttpRequest() override;

    void setRequestType(Type type) { m_type = type; }
    Type getRequestType() const { return m_type; }
    // Only http:// and https:// URLs are fetched; anything else completes as failed.
    void setUrl(const std::string& url) { m_url = url; }
    const std::string& getUrl() const { return m_url; }
    // The body sent with POST.
    void setRequestData(const char* data, size_t size) { m_data.assign(data, data + size); }
    void setRequestData(const std::string& data) { m_data.assign(data.begin(), data.end()); }
    const std::vector<char>& getRequestData() const { return m_data; }
    // Extra header lines ("Name: value"); a "Content-Type: ..." line sets the body's type.
    void setHeaders(const std::vector<std::string>& headers) { m_headers = headers; }
    const std::vector<std::string>& getHeaders() const { return m_headers; }
    void setContentType(const std::string& type);

    // Free text naming the request in logs and callbacks.
    void setTag(const std::string& tag) { m_tag = tag; }
    const std::string& getTag() const { return m_tag; }
    // Opaque data for the callback; not owned.
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }

    // Per-request limits in milliseconds; 0 uses the client's defaults.
    void setConnectTimeoutMs(long ms) { m_connectTimeoutMs = ms; }
    long getConnectTimeoutMs() const { return m_connectTimeoutMs; }
    void setTotalTimeoutMs(long ms) { m_totalTimeoutMs = ms; }
    long getTotalTimeoutMs() const { return m_totalTimeoutMs; }

    // Member-function callback on target, which is retained by the request (null clears).
    void setResponseCallback(Ref* target, SEL_HttpResponse selector);
    // Function callback; called after the member-function one when both are set.
    void setResponseCallback(Callback callback) { m_callback = std::move(callback); }
    Ref* getTarget() const { return m_target; }
    SEL_HttpResponse getSelector() const { return m_selector; }
    const Callback& getCallback() const { return m_callback; }

private:
    Type m_type = Type::GET;
    std::string m_url;
    std::vector<char> m_data;
    std::vector<std::string> m_headers;
    std::string m_tag;
    void* m_userData = nullptr;
    long m_connectTimeoutMs = 0;
    long m_totalTimeoutMs = 0;
    Ref* m_target = nullptr;
    SEL_HttpResponse m_selector = nullptr;
    Callback m_callback;
};

}  // namespace bamboo
