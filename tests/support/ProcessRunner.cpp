/*
 * Starts a child process with posix_spawn, waits for it and gathers what it wrote. Output goes to
 * two temporary files instead of pipes, so the child can write any amount while the parent only
 * waits. The files are read after the wait, then removed.
 */
#include "ProcessRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {
std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string tempFile(const char* tag) {
    std::string pattern = std::string("/tmp/mossbell-") + tag + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkstemp replaces the X's in place, hence the writable, null-terminated copy; the file stays
    // behind, empty, for the child to open by name.
    int fd = ::mkstemp(buf.data());
    if (fd >= 0) ::close(fd);
    return std::string(buf.data());
}
}  // namespace

std::string ProcessResult::lastOutLine() const {
    // Trailing newlines are skipped first: for "a\nbc\n\n", end is 3 and start is 1, giving "bc".
    // Empty or newline-only output gives an empty string.
    size_t end = out.find_last_not_of("\n");
    if (end == std::string::npos) return std::string();
    size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1,
                      end - (start == std::string::npos ? 0 : start + 1) + 1);
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
    ProcessResult result;
    std::string outPath = tempFile("out"), errPath = tempFile("err");

    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    for (const auto& change : env) {
        std::string name = change.substr(0, change.find('='));
        // Matching up to the "=" keeps a change to "PATH" from also removing "PATHX=1".
        for (auto it = envStrings.begin(); it != envStrings.end();)
            it = it->rfind(name + "=", 0) == 0 ? envStrings.erase(it) : it + 1;
        if (change.find('=') != std::string::npos) envStrings.push_back(change);
    }
    std::vector<char*> envp;
    // Pointers are taken only once the vector has stopped growing, since a reallocation could
    // leave them dangling.
    for (auto& s : envStrings) envp.push_back(&s[0]);
    envp.push_back(nullptr);

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(&s[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t pid = 0;
    // posix_spawn returns the error number itself and does no PATH search.
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        result.err = std::string("cannot start ") + program + ": " + std::strerror(rc);
    }
    result.out = readAll(outPath);
    // Appended, so a start failure message survives.
    result.err += readAll(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}
