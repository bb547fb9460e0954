#pragma once
// Score posts on their way to a store that commits them in groups (RankStore::groupsPosts): a
// thread of its own takes every post waiting and hands them over together, so that the posts
// that arrive while one commit runs share the next; a post that finds the queue idle goes at
// once. Each post is answered after its group's commit, never before.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/rank/RankStore.h"

namespace mossbell::server {

class PostQueue {
public:
    using Done = std::function<void(const std::optional<PostResult>&)>;
    // Posts one group and does whatever must follow it before anyone is answered.
    using Commit =
        std::function<void(const std::vector<ScorePost>&, std::vector<std::optional<PostResult>>&)>;

    // At most `limit` posts wait; `commit` runs on the queue's thread.
    PostQueue(size_t limit, Commit commit);
    // close()
    ~PostQueue();

    // Takes no more posts, answers those queued and joins the thread. Safe to call twice.
    void close();
    // Queues `post`; false, leaving `done` uncalled, when `limit` posts wait or the queue closed.
    bool submit(ScorePost post, Done done);
    size_t queued() const;

private:
    void run();

    size_t m_limit;
    Commit m_commit;
    mutable std::mutex m_mutex;  // guards the fields below
    std::condition_variable m_cv;
    std::vector<ScorePost> m_posts;
    std::vector<Done> m_done;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace mossbell::server
