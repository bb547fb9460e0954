#pragma once
// The rank service on the network: HTTP/1.1 through Boost.Beast on the shared io_context,
// one strand per connection, keep-alive, a deadline on every read and write, and a drain that
// finishes the requests in flight.
#include <memory>

#include <boost/asio/io_context.hpp>

#include "server/common/Metrics.h"
#include "server/common/Options.h"
#include "server/common/Service.h"
#include "server/rank/RankStore.h"

namespace mossbell::server {

class RankService : public Service {
public:
    RankService(boost::asio::io_context& io, const Options& options, MetricsRegistry& metrics,
                std::unique_ptr<RankStore> store);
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
