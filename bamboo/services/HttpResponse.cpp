/*
 * Keeps the answered request retained for as long as the response itself lives.
 */
#include "bamboo/services/HttpResponse.h"

#include "bamboo/services/HttpRequest.h"

namespace bamboo {

HttpResponse::HttpResponse(HttpRequest* request) : m_request(request) { BB_SAFE_RETAIN(m_request); }

HttpResponse::~HttpResponse() { BB_SAFE_RELEASE_NULL(m_request); }

}  // namespace bamboo
