#pragma once
// The rank service on the network: HTTP/1.1 through Boost.Beast on the shared io_context,
// one strand per connection, keep-alive, a deadline on every read and write, a cap on the
// connections of one address, and a drain that answers the requests in flight and those
// waiting in the listen queue. The store is called only from its own pool of threads.
#include <memory>

#include <boost/asio/io_context.hpp>

#include "server/common/Metrics.h"
#include "server/common/Options.h"
#include "server/common/Service.h"
#include "server/rank/RankStore.h"

namespace mossbell::server {

class RankService : public Service {
public:
    // Store calls run on `storeThreads` threads of their own (as many as the store has
    // connections).
    RankService(boost::asio::io_context& io, const Options& options, MetricsRegistry& metrics,
                std::unique_ptr<RankStore> store, int storeThreads);
    ~RankService() override;

    const char* name() const override { return "rank"; }
    bool start() override;
    void drain(std::function<void()> done) override;
    // The port actually bound (useful with --rank-port 0... which means off; tests bind a port
    // they picked).
    uint16_t port() const;

    struct Core;  // shared with the connections, which may outlive the service object

private:
    std::shared_ptr<Core> m_core;
};

}  // namespace mossbell::server
