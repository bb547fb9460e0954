#pragma once
// One network service of mossbell-server (rank, versus). main() starts every service on the
// shared io_context and drains them all on SIGTERM or SIGINT.
#include <functional>

namespace mossbell::server {

class Service {
public:
    virtual ~Service() = default;
    virtual const char* name() const = 0;
    // Opens the listening socket and starts accepting; false (after a log line) when it cannot.
    virtual bool start() = 0;
    // Stops accepting, lets the requests in flight finish and closes idle connections, then
    // calls `done` once (from any io thread). Called at most once.
    virtual void drain(std::function<void()> done) = 0;
};

}  // namespace mossbell::server
