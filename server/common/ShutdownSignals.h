#pragma once
// SIGTERM and SIGINT on the io_context: the first one asks for a drain, a second one for an
// immediate stop.
#include <functional>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

namespace mossbell::server {

class ShutdownSignals {
public:
    ShutdownSignals(boost::asio::io_context& io, std::function<void(int)> onDrain,
                    std::function<void()> onForce);
    // Stops listening for signals so that the io_context can run out of work.
    void cancel();

private:
    void wait();

    boost::asio::signal_set m_signals;
    std::function<void(int)> m_onDrain;
    std::function<void()> m_onForce;
    bool m_draining = false;
};

}  // namespace mossbell::server
