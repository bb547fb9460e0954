#pragma once
// A throw-away PostgreSQL cluster from Debian's packages (initdb and pg_ctl under
// /usr/lib/postgresql/*/bin) on a private port and data directory, for tests. As root the
// cluster runs as "nobody", since PostgreSQL refuses to run as root.
#include <string>
#include <vector>

typedef struct pg_conn PGconn;

class PostgresServer {
public:
    PostgresServer() = default;
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Creates and starts the cluster; false with the reason in error() when it cannot.
    bool start();
    void stop();
    const std::string& error() const { return m_error; }
    int port() const { return m_port; }

    // Creates a new empty database and returns its libpq connection string.
    std::string createDatabase(const std::string& name);
    // Ends every other session on the database at `url`, as a database restart would; the
    // number ended, or -1 when the query fails.
    int dropConnections(const std::string& url);
    // The processes that serve the database at `url`: the postmaster and the sessions on that
    // database (for stopping them with SIGSTOP, as a hung database would be).
    std::vector<int> serverPids(const std::string& url);
    // Runs `sql` on a new session of the database at `url` and keeps the session open (a lock
    // taken there is held) until closeSession(); false when the statement fails.
    bool openSession(const std::string& url, const std::string& sql);
    void closeSession();

    // One cluster shared by a whole test program, started on first use; null (with the reason
    // in `why`) when it cannot start.
    static PostgresServer* shared(std::string& why);

private:
    int run(const std::string& command);

    std::string m_dir;
    std::string m_bin;
    std::string m_asUser;  // "runuser -u nobody -- " when running as root
    std::string m_error;
    int m_port = 0;
    bool m_running = false;
    PGconn* m_session = nullptr;
};
