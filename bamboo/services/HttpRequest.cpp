/*
 * Manages what a request holds on to: the retained callback target, released in the destructor,
 * and the header list, kept to one Content-Type line when the type is set.
 */
#include "bamboo/services/HttpRequest.h"

#include <algorithm>
#include <cctype>

namespace bamboo {

HttpRequest* HttpRequest::create() {
    auto* r = new HttpRequest();
    r->autorelease();
    return r;
}

HttpRequest::~HttpRequest() { BB_SAFE_RELEASE_NULL(m_target); }

// Replaces instead of adding: Content-Type lines in any letter case go first, so an earlier
// "content-TYPE: text/plain" is dropped.
void HttpRequest::setContentType(const std::string& type) {
    auto isContentType = [](const std::string& h) {
        static const std::string name = "content-type:";
        if (h.size() < name.size()) return false;
        return std::equal(name.begin(), name.end(), h.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    m_headers.erase(std::remove_if(m_headers.begin(), m_headers.end(), isContentType), m_headers.end());
    m_headers.push_back("Content-Type: " + type);
}

void HttpRequest::setResponseCallback(Ref* target, SEL_HttpResponse selector) {
    // Retain first: target may be the one already held.
    BB_SAFE_RETAIN(target);
    BB_SAFE_RELEASE_NULL(m_target);
    m_target = target;
    // A null target drops the selector too.
    m_selector = target ? selector : nullptr;
}

}  // namespace bamboo
