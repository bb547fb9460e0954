#pragma once
// Runs a test once per store kind: "sqlite" in a temporary directory and "postgresql" on the
// shared test cluster (skipped, with the reason, where the cluster cannot start).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "PostgresServer.h"
#include "server/rank/PgRankStore.h"
#include "server/rank/SqliteRankStore.h"

// Awaits a condition, checking every `poll`, with a generous limit instead of sleeping a fixed
// time; the last check is made at the limit.
template <typename F>
bool eventually(F f, double seconds = 30, std::chrono::milliseconds poll = std::chrono::milliseconds(20)) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (f()) return true;
        std::this_thread::sleep_for(poll);
    }
    return f();
}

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

    // Makes the database refuse every write of a player whose name starts with `prefix`, as a
    // constraint would: a trigger of the database's own, added from outside as another process
    // could. `sqliteFile` is the SQLite database.
    void refuseNamesStartingWith(const std::string& prefix, const std::string& sqliteFile) {
        std::string n = std::to_string(prefix.size());
        if (GetParam() == "postgresql") {
            ASSERT_TRUE(m_pg->openSession(
                m_url,
                "CREATE FUNCTION refuse_names() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
                "left(NEW.player, " +
                    n + ") = '" + prefix +
                    "' THEN RAISE EXCEPTION 'refused name'; END IF; RETURN NEW; END $$; CREATE TRIGGER "
                    "refuse_names BEFORE INSERT OR UPDATE ON rank_scores FOR EACH ROW EXECUTE FUNCTION "
                    "refuse_names()"));
            m_pg->closeSession();
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(sqliteFile.c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        std::string when = " FOR EACH ROW WHEN substr(NEW.player, 1, " + n + ") = '" + prefix +
                           "' BEGIN SELECT RAISE(ABORT, 'refused name'); END;";
        int rc = sqlite3_exec(db,
                              ("CREATE TRIGGER refuse_insert BEFORE INSERT ON rank_scores" + when +
                               "CREATE TRIGGER refuse_update BEFORE UPDATE ON rank_scores" + when)
                                  .c_str(),
                              nullptr, nullptr, nullptr);
        std::string why = sqlite3_errmsg(db);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << why;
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
