#pragma once
// What HttpClient hands to a request's callback: whether the transfer completed (whatever the
// HTTP status), the status code, the body and headers, and the error text of a failed transfer.
#include <string>
#include <vector>

#include "bamboo/core/Ref.h"

namespace bamboo {

class HttpRequest;

class HttpResponse : public Ref {
public:
    // Holds (retains) the request it answers.
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return m_request; }
    // True when a complete HTTP answer arrived, also for 404 or 500; false for no connection,
    // a timeout, a cancelled transfer or a refused URL.
    bool isSucceed() const { return m_succeed; }
    // The HTTP status; 0 when no answer arrived.
    long getResponseCode() const { return m_code; }
    std::vector<char>* getResponseData() { return &m_data; }
    std::string getResponseDataString() const { return std::string(m_data.begin(), m_data.end()); }
    // Raw header lines of the answer, as received.
    const std::vector<std::string>& getResponseHeaders() const { return m_headers; }
    // Why the transfer failed; empty when it succeeded.
    const std::string& getErrorBuffer() const { return m_error; }

    void setSucceed(bool ok) { m_succeed = ok; }
    void setResponseCode(long code) { m_code = code; }
    void setResponseData(std::vector<char> data) { m_data = std::move(data); }
    void setResponseHeaders(std::vector<std::string> headers) { m_headers = std::move(headers); }
    void setErrorBuffer(const std::string& error) { m_error = error; }

private:
    HttpRequest* m_request;
    bool m_succeed = false;
    long m_code = 0;
    std::vector<char> m_data;
    std::vector<std::string> m_headers;
    std::string m_error;
};

}  // namespace bamboo
