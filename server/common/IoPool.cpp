/*
 * Runs a fixed set of asio event loops, each on its own thread, and shuts them down together.
 */
#include "IoPool.h"

#include <algorithm>

namespace mossbell::server {

IoPool::IoPool(int size) {
    for (int i = 0; i < std::max(1, size); ++i) {
        // One thread each: asio then keeps what that thread posts to itself in a private queue.
        m_contexts.push_back(std::make_unique<boost::asio::io_context>(1));
        // Without a guard, run() would return as soon as its context had no work.
        m_guards.push_back(boost::asio::make_work_guard(*m_contexts.back()));
    }
}

IoPool::~IoPool() {
    // The threads use raw context pointers, so they are joined before the contexts go.
    stop();
    m_contexts.clear();
}

void IoPool::start() {
    if (!m_threads.empty()) return;
    for (auto& context : m_contexts) m_threads.emplace_back([io = context.get()] { io->run(); });
}

void IoPool::stop() {
    m_guards.clear();
    for (auto& context : m_contexts) context->stop();
    // Must not run on a pool thread, which cannot join itself.
    for (auto& thread : m_threads) thread.join();
    m_threads.clear();
}

std::vector<boost::asio::io_context*> IoPool::contexts() const {
    std::vector<boost::asio::io_context*> all;
    for (const auto& context : m_contexts) all.push_back(context.get());
    return all;
}

}  // namespace mossbell::server
