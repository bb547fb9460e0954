/*
 * Waits for SIGTERM and SIGINT one at a time, calling onDrain for the first and onForce for the
 * second, after which it waits no more.
 */
#include "server/common/ShutdownSignals.h"

#include <csignal>

namespace mossbell::server {

ShutdownSignals::ShutdownSignals(boost::asio::io_context& io, std::function<void(int)> onDrain,
                                 std::function<void()> onForce)
    : m_signals(io, SIGTERM, SIGINT), m_onDrain(std::move(onDrain)), m_onForce(std::move(onForce)) {
    wait();
}

void ShutdownSignals::cancel() {
    boost::system::error_code ignored;
    m_signals.cancel(ignored);
}

void ShutdownSignals::wait() {
    m_signals.async_wait([this](const boost::system::error_code& ec, int signo) {
        // A cancelled wait arrives as an error and must not start a drain.
        if (ec) return;
        if (!m_draining) {
            m_draining = true;
            m_onDrain(signo);
        } else {
            m_onForce();
            return;
        }
        // async_wait reports a single signal, so it is armed again for the second.
        wait();
    });
}

}  // namespace mossbell::server
