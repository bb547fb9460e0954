#pragma once
// io_contexts with one thread each. Connections spread over them never share an epoll set, a
// handler queue or its lock, which one io_context run by many threads does.
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace mossbell::server {

class IoPool {
public:
    explicit IoPool(int size);
    // Stops and joins the threads, then destroys the contexts with whatever they still hold.
    ~IoPool();

    // Runs every context on its own thread until stop().
    void start();
    // Stops the threads; handlers not yet run stay in their context until it is destroyed.
    void stop();
    std::vector<boost::asio::io_context*> contexts() const;

private:
    using Guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    std::vector<std::unique_ptr<boost::asio::io_context>> m_contexts;
    std::vector<Guard> m_guards;
    std::vector<std::thread> m_threads;
};

}  // namespace mossbell::server
