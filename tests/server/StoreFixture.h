#pragma once
// Runs a test once per store kind: "sqlite" in a temporary directory and "postgresql" on the
// shared test cluster (skipped, with the reason, where the cluster cannot start).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <memory>
#include <string>

#include "PostgresServer.h"
#include "server/rank/PgRankStore.h"
#include "server/rank/SqliteRankStore.h"

class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            std::string why;
            m_pg = PostgresServer::shared(why);
            if (!m_pg) GTEST_SKIP() << "PostgreSQL could not start: " << why;
            static std::atomic<int> n{0};
            m_url = m_pg->createDatabase("rank_test_" + std::to_string(getpid()) + "_" + std::to_string(n++));
        } else {
            char tmpl[] = "/tmp/mossbell-rank-XXXXXX";
            ASSERT_NE(mkdtemp(tmpl), nullptr);
            m_dir = tmpl;
        }
        m_store = open();
        ASSERT_NE(m_store, nullptr) << m_error;
    }
    void TearDown() override {
        m_store.reset();
        if (!m_dir.empty()) std::system(("rm -rf " + m_dir).c_str());
    }

    // Another connection to the same rankings, as a second process would have.
    std::unique_ptr<mossbell::server::RankStore> open() {
        if (GetParam() == "postgresql") return mossbell::server::PgRankStore::open(m_url, 4, m_error);
        return mossbell::server::SqliteRankStore::open(
            m_dir + "/" + mossbell::server::SqliteRankStore::FILE_NAME, m_error);
    }

    // Ends the store's sessions on the database, as a database restart would, so its next call
    // must reconnect. SQLite has no connection to lose.
    void dropStoreConnections() {
        if (m_pg) {
            ASSERT_GT(m_pg->dropConnections(m_url), 0);
        }
    }

    // The server flags that select this store.
    std::vector<std::string> storeArgs() const {
        if (GetParam() == "postgresql") return {"--database-url", m_url};
        return {"--data-dir", m_dir + "/data"};
    }

    PostgresServer* m_pg = nullptr;
    std::string m_url;
    std::string m_dir;
    std::string m_error;
    std::unique_ptr<mossbell::server::RankStore> m_store;
};

#define INSTANTIATE_FOR_EVERY_STORE(Suite)                                             \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite, ::testing::Values("sqlite", "postgresql"), \
                             [](const ::testing::TestParamInfo<std::string>& i) { return i.param; })
