/*
 * Builds a throwaway virtual network out of command-line tools and takes it down again. The
 * constructor picks a tag and a folder and hands over to build(), which brings up one host at a
 * time and notes each namespace and pid file as it goes. The destructor works from those notes, so
 * a rig that stopped halfway is cleaned up too. Host numbers run from 0 for the server, so client
 * i of the public methods is host i + 1 in names, addresses and the loss and cut tables. The first
 * step to fail ends the build, and its message stays in m_error.
 */
#include "NetRig.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// The first of `names` found on PATH or in the system directories, or empty.
std::string findTool(const std::string& name) {
    // The system directories go last, so PATH wins, yet tools kept in sbin are found even when the
    // caller's PATH leaves it out.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string candidate = path.substr(start, end - start) + "/" + name;
        // An empty PATH entry (end == start) is skipped; it would otherwise be tried as "/" +
        // name.
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

const char* const TOOLS[] = {"ip", "nft", "vde_switch", "vde_plug2tap", "wirefilter"};

// Falls back to the bare name when nothing is found, so there is still a command to run and to
// quote in an error.
std::string tool(const std::string& name) {
    const std::string path = findTool(name);
    return path.empty() ? name : path;
}

// Gives 0 for a file that is missing, empty or doesn't start with a number, which callers must not
// pass on to kill().
int readPid(const std::string& path) {
    std::ifstream in(path);
    int pid = 0;
    in >> pid;
    return pid;
}

// A daemon's pid file appears once it has forked and set itself up.
bool waitForFile(const std::string& path, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    struct stat st;
    while (std::chrono::steady_clock::now() < until) {
        // Existence is not enough: the file can be there before the pid is written into it, so it
        // must also have some content.
        if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

std::string NetRig::unavailableReason() {
    if (::geteuid() != 0) return "network namespaces need root";
    for (const char* t : TOOLS)
        if (findTool(t).empty()) return std::string(t) + " is not installed (vde2, nftables, iproute2)";
    if (::access("/dev/net/tun", R_OK | W_OK) != 0) return "no /dev/net/tun for the tap devices";
    // A namespace made and dropped at once tells whether this sandbox allows them at all.
    const std::string probe = "mbprobe" + std::to_string(::getpid());
    ProcessResult add = runProcess(tool("ip"), {"netns", "add", probe});
    if (add.status != 0) return "cannot create a network namespace: " + add.err;
    runProcess(tool("ip"), {"netns", "del", probe});
    return {};
}

NetRig::NetRig(int clients, const Link& link) {
    // Names short enough for interface and namespace limits, unique per process and rig.
    static int serial = 0;
    // The first rig of process 1234 gets "mb1234n0", the next "mb1234n1".
    m_tag = "mb" + std::to_string(::getpid()) + "n" + std::to_string(serial++);
    char dir[] = "/tmp/mossbell-net-XXXXXX";
    if (!::mkdtemp(dir)) {
        m_error = "cannot make a folder for the rig's sockets";
        return;
    }
    // Set only once mkdtemp has filled in the name; while m_dir is empty the destructor removes no
    // folder.
    m_dir = dir;
    // A failed command has already left its message through sh(); the general one covers a daemon
    // whose pid file didn't appear in time.
    if (!build(clients, link) && m_error.empty()) m_error = "the rig could not be built";
}

// The pid files live in m_dir, so the daemons are signalled before the folder goes.
NetRig::~NetRig() {
    for (const std::string& pidFile : m_pidFiles) {
        const int pid = readPid(pidFile);
        // kill() with pid 0 would signal the test's own process group, hence the check.
        if (pid > 0) ::kill(pid, SIGTERM);
    }
    // Deleting a namespace takes its tap devices and nftables tables with it.
    for (const std::string& n : m_namespaces) runProcess(tool("ip"), {"netns", "del", n});
    if (!m_dir.empty()) runProcess("/bin/rm", {"-rf", m_dir});
}

// With the tag "mb1234n0" the server is "mb1234n0s" and the first client "mb1234n0c1".
std::string NetRig::ns(int host) const { return m_tag + (host == 0 ? "s" : "c" + std::to_string(host)); }

// Runs a command to its end and counts just exit status 0 as success. `argv` must hold at least
// the program. A failure replaces m_error with the whole command line and its error output; a
// success leaves an older message standing.
bool NetRig::sh(const std::vector<std::string>& argv, std::string* out) {
    std::vector<std::string> rest(argv.begin() + 1, argv.end());
    ProcessResult r = runProcess(argv[0], rest);
    if (out) *out = r.out;
    if (r.status == 0) return true;
    m_error = argv[0];
    for (const std::string& a : rest) m_error += " " + a;
    m_error += ": " + r.err;
    return false;
}

bool NetRig::build(int clients, const Link& link) {
    const std::string ip = tool("ip");
    m_clients = clients;
    m_loss.assign(clients + 1, 0);
    m_cut.assign(clients + 1, false);
    // The server host's switch is the hub; each client has its own switch, joined to the hub
    // through a wirefilter that shapes that client's link.
    auto daemon = [&](const std::string& name, std::vector<std::string> argv) {
        // The pid file's path is appended as the last argument, so every command given here must
        // end with the option that takes it (-p, --pidfile or -P). It is recorded before the
        // start, so that a daemon that comes up after the wait has run out is still stopped by the
        // destructor.
        const std::string pidFile = m_dir + "/" + name + ".pid";
        argv.push_back(pidFile);
        m_pidFiles.push_back(pidFile);
        return sh(argv) && waitForFile(pidFile, 5);
    };
    // Host 0 comes first because each client's wirefilter plugs into sw0, which must already be
    // running.
    for (int host = 0; host <= clients; ++host) {
        const std::string n = ns(host);
        if (!sh({ip, "netns", "add", n})) return false;
        m_namespaces.push_back(n);
        if (!sh({ip, "-n", n, "link", "set", "lo", "up"})) return false;
        const std::string sw = m_dir + "/sw" + std::to_string(host);
        if (!daemon("sw" + std::to_string(host), {tool("vde_switch"), "-d", "-s", sw, "-p"})) return false;
        if (host > 0) {
            // 80 ms with 20 ms of jitter becomes "80+20"; without jitter it is just "80". For
            // wirefilter -d is this delay, while for the two vde tools it means running as a
            // daemon.
            std::string delay = std::to_string(link.delayMs);
            if (link.jitterMs > 0) delay += "+" + std::to_string(link.jitterMs);
            if (!daemon("wf" + std::to_string(host), {tool("wirefilter"), "-v", m_dir + "/sw0:" + sw, "-d",
                                                      delay, "--daemon", "--pidfile"}))
                return false;
        }
        // The tap device is made inside the host's namespace by the plug that serves it.
        if (!daemon("tap" + std::to_string(host),
                    {ip, "netns", "exec", n, tool("vde_plug2tap"), "-d", "-s", sw, "tap0", "-P"}))
            return false;
        const std::string address = "10.77.0." + std::to_string(host + 1) + "/24";
        if (!sh({ip, "-n", n, "addr", "add", address, "dev", "tap0"})) return false;
        if (!sh({ip, "-n", n, "link", "set", "tap0", "up"})) return false;
    }
    return true;
}

std::vector<std::string> NetRig::onServer(const std::vector<std::string>& argv) const {
    std::vector<std::string> all = {tool("ip"), "netns", "exec", ns(0)};
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
}

std::vector<std::string> NetRig::onClient(int i, const std::vector<std::string>& argv) const {
    std::vector<std::string> all = {tool("ip"), "netns", "exec", ns(i + 1)};
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
}

ProcessResult NetRig::runOnClient(int i, const std::vector<std::string>& argv,
                                  const std::vector<std::string>& env) const {
    // `env` inside the namespace, so that the variables reach the program and not only `ip`.
    std::vector<std::string> inner = {"/usr/bin/env"};
    inner.insert(inner.end(), env.begin(), env.end());
    inner.insert(inner.end(), argv.begin(), argv.end());
    std::vector<std::string> all = onClient(i, inner);
    // runProcess takes the program apart from its arguments, so the leading `ip` is split off.
    return runProcess(all[0], std::vector<std::string>(all.begin() + 1, all.end()));
}

bool NetRig::applyFilter(int i) {
    const int host = i + 1;
    // Host 0 is refused, so the server's namespace never gets a filter.
    if (host < 1 || host > m_clients) return false;
    const std::string nft = tool("nft"), ip = tool("ip");
    // One table per client holds its whole filter; it is replaced as one piece.
    runProcess(ip, {"netns", "exec", ns(host), nft, "delete", "table", "inet", "rig"});
    std::string rule;
    // A cut outranks the loss setting, which stays in m_loss for when the cut ends. For loss,
    // numgen yields 0 to 99, so a setting of 2 drops on 0 and 1, about 2 packets in 100,
    // separately in each direction.
    if (m_cut[host])
        rule = "drop";
    else if (m_loss[host] > 0)
        rule = "numgen random mod 100 < " + std::to_string(m_loss[host]) + " drop";
    else
        return true;
    const std::string script =
        "table inet rig {\n"
        "  chain in { type filter hook input priority 0; policy accept;\n"
        "    iifname \"tap0\" " +
        rule +
        "\n  }\n"
        "  chain out { type filter hook output priority 0; policy accept;\n"
        "    oifname \"tap0\" " +
        rule + "\n  }\n}\n";
    const std::string path = m_dir + "/rig" + std::to_string(host) + ".nft";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before nft reads it.
    std::ofstream(path) << script;
    return sh({ip, "netns", "exec", ns(host), nft, "-f", path});
}

bool NetRig::setLoss(int i, int percent) {
    if (i < 0 || i >= m_clients) return false;
    // Stored even while the link is cut; it then takes effect once setCut(i, false) applies the
    // filter again.
    m_loss[i + 1] = percent;
    return applyFilter(i);
}

bool NetRig::setCut(int i, bool cut) {
    if (i < 0 || i >= m_clients) return false;
    m_cut[i + 1] = cut;
    return applyFilter(i);
}
