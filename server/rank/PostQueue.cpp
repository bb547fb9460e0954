/*
 * Gathers submitted posts into one waiting group and commits the groups one after another on a
 * single thread. submit appends a post and its callback under the mutex; run swaps both lists out,
 * commits them unlocked and then answers each post. close lets run drain the queue before joining
 * it.
 */
#include "server/rank/PostQueue.h"

#include <algorithm>

namespace mossbell::server {

// m_thread is the last field declared, so run starts with all the others already built.
PostQueue::PostQueue(size_t limit, Commit commit)
    : m_limit(std::max<size_t>(1, limit)), m_commit(std::move(commit)), m_thread([this] { run(); }) {}

PostQueue::~PostQueue() { close(); }

void PostQueue::close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

bool PostQueue::submit(ScorePost post, Done done) {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop || m_posts.size() >= m_limit) return false;
        wake = m_posts.empty();
        m_posts.push_back(std::move(post));
        m_done.push_back(std::move(done));
    }
    // Posts that join a queue already waiting are taken with it.
    if (wake) m_cv.notify_one();
    return true;
}

size_t PostQueue::queued() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_posts.size();
}

void PostQueue::run() {
    std::vector<ScorePost> posts;
    std::vector<Done> done;
    std::vector<std::optional<PostResult>> results;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [&] { return m_stop || !m_posts.empty(); });
            // Stopping ends the loop only once the queue is empty: posts accepted before close are
            // still committed and answered.
            if (m_posts.empty()) return;
            // Swapped, not copied: both sides keep their buffers from one group to the next.
            posts.swap(m_posts);
            done.swap(m_done);
        }
        m_commit(posts, results);
        // An outcome the commit left out becomes nullopt, as for a failed post.
        results.resize(posts.size());
        for (size_t i = 0; i < done.size(); ++i) done[i](results[i]);
        posts.clear();
        done.clear();
        results.clear();
    }
}

}  // namespace mossbell::server
