#pragma once
// A small network for tests: a server host and client hosts, each in a network namespace of
// its own, joined by a virtual switch (vde_switch). Each client's link runs through a
// wirefilter that delays it (both ways, with jitter); nftables rules in the client's namespace
// drop a share of its packets or cut the link entirely. Nothing leaves the namespaces the rig
// made, and the destructor takes all of it down again.
#include <string>
#include <vector>

#include "ProcessRunner.h"

class NetRig {
public:
    struct Link {
        int delayMs = 0;   // one way, added in each direction
        int jitterMs = 0;  // the delay varies by up to this much either side
    };

    // Why no rig can be built here (not root, no namespaces, a tool missing); empty when one can.
    static std::string unavailableReason();

    // A server host and `clients` client hosts with the given links.
    NetRig(int clients, const Link& link);
    ~NetRig();
    NetRig(const NetRig&) = delete;
    NetRig& operator=(const NetRig&) = delete;

    // Empty when every part came up; otherwise what failed.
    const std::string& error() const { return m_error; }
    // The server host's address on the switch.
    static std::string serverAddress() { return "10.77.0.1"; }

    // `argv` run inside the server host's or client `i`'s namespace (argv[0] a full path).
    std::vector<std::string> onServer(const std::vector<std::string>& argv) const;
    std::vector<std::string> onClient(int i, const std::vector<std::string>& argv) const;
    // Runs `argv` to its end inside client `i`'s namespace, with `env` changes ("NAME=value").
    ProcessResult runOnClient(int i, const std::vector<std::string>& argv,
                              const std::vector<std::string>& env = {}) const;

    // Drops about `percent` % of client `i`'s packets, each way (0: none).
    bool setLoss(int i, int percent);
    // Cuts client `i`'s link entirely (every packet dropped, no error seen by either side), or
    // restores it to its loss setting.
    bool setCut(int i, bool cut);

private:
    std::string ns(int host) const;  // host 0 is the server, 1.. the clients
    bool sh(const std::vector<std::string>& argv, std::string* out = nullptr);
    bool applyFilter(int i);
    bool build(int clients, const Link& link);

    std::string m_tag, m_dir;
    int m_clients = 0;
    std::vector<int> m_loss;
    std::vector<bool> m_cut;
    std::vector<std::string> m_namespaces;
    std::vector<std::string> m_pidFiles;  // the switches, filters and tap plugs (daemons)
    std::string m_error;
};
