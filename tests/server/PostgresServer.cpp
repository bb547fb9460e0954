/*
 * Runs a PostgreSQL cluster by shelling out to initdb and pg_ctl, and queries it through libpq.
 * start() settles the binaries, directory, user and port in that order, because run() and the
 * later command lines are built from those members. createDatabase() returns the connection string
 * that the session methods take as `url`. Those methods open a connection of their own and close
 * it again, except openSession(), which keeps its connection in m_session.
 */
#include "PostgresServer.h"

#include <glob.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <libpq-fe.h>

#include "ServerProcess.h"

namespace {

// Compares versions as numbers, since as text "9" would sort above "15". From
// "/usr/lib/postgresql/15/bin/initdb" atoi reads 15 and stops at the slash, and the result is
// "/usr/lib/postgresql/15/bin". Empty when nothing matches.
std::string newestPgBin() {
    glob_t g{};
    std::string best;
    if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &g) == 0) {
        int bestVersion = -1;
        for (size_t i = 0; i < g.gl_pathc; ++i) {
            std::string p = g.gl_pathv[i];
            int v = std::atoi(p.c_str() + std::string("/usr/lib/postgresql/").size());
            if (v > bestVersion) {
                bestVersion = v;
                best = p.substr(0, p.size() - std::string("/initdb").size());
            }
        }
    }
    globfree(&g);
    return best;
}

}  // namespace

// The held session is a client of this cluster, so it is closed before the server goes down.
PostgresServer::~PostgresServer() {
    closeSession();
    stop();
}

// Returns the command's exit status, or -1 when the shell itself did not exit normally. The
// calling shell opens setup.log, so the log belongs to the calling user even when m_asUser
// switches to another one. `command` is pasted in unquoted, so it must already be valid shell
// text.
int PostgresServer::run(const std::string& command) {
    // From inside the cluster's directory: the unprivileged user may not be able to read the
    // directory the tests run in, and initdb refuses to start there.
    int st = std::system(
        ("cd " + m_dir + " && " + m_asUser + command + " >>" + m_dir + "/setup.log 2>&1").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool PostgresServer::start() {
    m_bin = newestPgBin();
    if (m_bin.empty()) {
        m_error = "no initdb under /usr/lib/postgresql/*/bin (package postgresql not installed)";
        return false;
    }
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/mossbell-pg-XXXXXX";
    if (!mkdtemp(tmpl)) {
        m_error = "cannot make a temporary directory";
        return false;
    }
    m_dir = tmpl;
    // mkdtemp gives the directory to root with access for its owner only. It must change hands
    // before initdb runs as nobody and creates data inside it.
    if (geteuid() == 0) {
        passwd* pw = getpwnam("nobody");
        if (!pw || chown(m_dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            m_error = "running as root and cannot hand " + m_dir + " to user nobody";
            return false;
        }
        if (std::system("command -v runuser >/dev/null 2>&1") != 0) {
            m_error = "running as root without runuser to drop to user nobody";
            return false;
        }
        m_asUser = "runuser -u nobody -- ";
    }
    m_port = freeLoopbackPort();
    // The superuser named here is the one in createDatabase()'s connection strings, and trust
    // authentication is why those carry no password.
    if (run(m_bin + "/initdb -D " + m_dir + "/data -U mossbell -A trust -E UTF8 --locale=C --no-sync") != 0) {
        m_error = "initdb failed (see " + m_dir + "/setup.log)";
        return false;
    }
    std::ostringstream opts;
    // -k puts the Unix socket in the cluster's own directory, which the unprivileged user can
    // write to.
    opts << "-c listen_addresses=127.0.0.1 -p " << m_port << " -k " << m_dir
         << " -c fsync=off -c full_page_writes=off -c max_connections=200";
    // With -w pg_ctl returns once the server accepts connections, or fails after 120 seconds, so
    // callers can connect as soon as start() returns true.
    if (run(m_bin + "/pg_ctl -D " + m_dir + "/data -l " + m_dir + "/server.log -w -t 120 -o '" + opts.str() +
            "' start") != 0) {
        m_error = "pg_ctl start failed (see " + m_dir + "/server.log)";
        return false;
    }
    m_running = true;
    return true;
}

// Can be called again: the flag and the emptied m_dir turn a second call into nothing. The server
// must stop first, as pg_ctl finds it through the data directory that is then deleted.
void PostgresServer::stop() {
    if (m_running) {
        run(m_bin + "/pg_ctl -D " + m_dir + "/data -m immediate -w stop");
        m_running = false;
    }
    if (!m_dir.empty()) {
        std::system(("rm -rf " + m_dir).c_str());
        m_dir.clear();
    }
}

// `name` enters the SQL unquoted, where PostgreSQL folds it to lower case, but not the connection
// string, so it must be a plain lower-case identifier such as rank_test_12_0.
std::string PostgresServer::createDatabase(const std::string& name) {
    std::string base = "host=127.0.0.1 port=" + std::to_string(m_port) + " user=mossbell";
    PGconn* c = PQconnectdb((base + " dbname=postgres").c_str());
    if (PQstatus(c) == CONNECTION_OK) {
        // Dropping a database that does not exist raises a notice, which libpq would print to
        // standard error.
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        PQclear(PQexec(c, ("DROP DATABASE IF EXISTS " + name).c_str()));
        PQclear(PQexec(c, ("CREATE DATABASE " + name).c_str()));
    }
    PQfinish(c);
    return base + " dbname=" + name;
}

// The query leaves out its own session, which would otherwise be terminated before it could
// answer. With no other session the result is 0, not -1.
int PostgresServer::dropConnections(const std::string& url) {
    PGconn* c = PQconnectdb(url.c_str());
    int ended = -1;
    if (PQstatus(c) == CONNECTION_OK) {
        PGresult* r = PQexec(c,
                             "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                             "WHERE datname = current_database() AND pid <> pg_backend_pid()");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) ended = std::atoi(PQgetvalue(r, 0, 0));
        PQclear(r);
    }
    PQfinish(c);
    return ended;
}

// The postmaster serves no single database, so the query cannot find it; its pid is the first line
// of postmaster.pid.
std::vector<int> PostgresServer::serverPids(const std::string& url) {
    std::vector<int> pids;
    if (FILE* f = std::fopen((m_dir + "/data/postmaster.pid").c_str(), "r")) {
        int pid = 0;
        if (std::fscanf(f, "%d", &pid) == 1) pids.push_back(pid);
        std::fclose(f);
    }
    PGconn* c = PQconnectdb(url.c_str());
    if (PQstatus(c) == CONNECTION_OK) {
        PGresult* r = PQexec(c,
                             "SELECT pid FROM pg_stat_activity "
                             "WHERE datname = current_database() AND pid <> pg_backend_pid()");
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(r); ++i) pids.push_back(std::atoi(PQgetvalue(r, i, 0)));
        PQclear(r);
    }
    PQfinish(c);
    return pids;
}

// Holds one session at a time: a new call drops the previous one and its locks. A table lock
// outlasts the call only if `sql` leaves a transaction open with BEGIN.
bool PostgresServer::openSession(const std::string& url, const std::string& sql) {
    closeSession();
    m_session = PQconnectdb(url.c_str());
    if (PQstatus(m_session) != CONNECTION_OK) return false;
    PGresult* r = PQexec(m_session, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    return ok;
}

void PostgresServer::closeSession() {
    if (m_session) PQfinish(m_session);
    m_session = nullptr;
}

// `tried` is set before the attempt, so a failed start is not repeated: later callers get null and
// the same reason at once. On success `why` is emptied.
PostgresServer* PostgresServer::shared(std::string& why) {
    static std::unique_ptr<PostgresServer> server;
    static std::string reason;
    static bool tried = false;
    if (!tried) {
        tried = true;
        server = std::make_unique<PostgresServer>();
        if (!server->start()) {
            reason = server->error();
            server.reset();
        } else {
            // Stop it when the test program ends.
            std::atexit([] { server.reset(); });
        }
    }
    why = reason;
    return server.get();
}
