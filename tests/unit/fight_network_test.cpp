// The versus connection on its own against loopback listeners: which connects start, how a
// refused, unanswered, silent, closed or reset connection is reported, chunk sizes, and a send
// into a socket whose peer has stopped reading.
#include <sys/resource.h>

#include "App/CConstants.h"
#include "fight_fixture.h"

using namespace fight_test;

namespace {

class FightNetwork : public FightTest {
protected:
    void TearDown() override {
        FightTest::TearDown();
        // Some tests shorten the interval on the network singleton, which would otherwise carry
        // over to later tests. Put back after the base teardown, when the receive thread has been
        // told to stop and waited for.
        CNetwork::sharedNetwork()->setHeartBeatSecs(fc->getHeartBeatSecs());
    }
    CNetwork* net = CNetwork::sharedNetwork();
};

// A loopback port that nobody listens on.
int closedPort() {
    // The system picks a free port, and the listener closes when `s` goes out of scope, so a
    // connect made right afterwards is refused.
    FakeServer s;
    return s.port();
}

// Global because the data callback is a plain function and has no object to write to. The receive
// thread appends and the test reads, so both take g_chunkMutex.
std::vector<size_t> g_chunks;
std::mutex g_chunkMutex;
void recordChunk(const unsigned char*, int length) {
    std::lock_guard<std::mutex> lock(g_chunkMutex);
    g_chunks.push_back(static_cast<size_t>(length));
}

}  // namespace

TEST_F(FightNetwork, BadArgumentsStartNothing) {
    // A real listener, so the null-address calls have a valid port and can be turned down for the
    // address alone. Ports outside 1 to 65535 must be rejected before they are narrowed to 16
    // bits, where 65536 would become 0 and -1 would become 65535.
    FakeServer server;
    fc->connectServerByIP("127.0.0.1", 0);
    fc->connectServerByIP(nullptr, server.port());
    fc->connectServerByDN(nullptr, server.port());
    fc->connectServerByIP("127.0.0.1", 65536);
    fc->connectServerByIP("127.0.0.1", -1);
    EXPECT_TRUE(net->isIdle());
    EXPECT_FALSE(net->isConnected());
    // Bad arguments are not even reported as a failed connect, unlike an address that is merely
    // malformed.
    EXPECT_TRUE(listener.events().empty());
}

TEST_F(FightNetwork, SecondConnectIsIgnoredUntilTheFirstHasEnded) {
    FakeServer first, second;
    connect(first);
    fc->connectServerByIP("127.0.0.1", second.port());
    // Proves an absence, so it has to sit out its full timeout; a short one keeps the test quick.
    EXPECT_FALSE(second.accept(300ms));
    fc->disconnectServer();
    // Needed before the next connect, which would be ignored like the one above while the first is
    // still ending.
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(net->isConnected());
    connect(second);
    EXPECT_EQ(listener.count("onConnectServer"), 2u);
    EXPECT_EQ(listener.count("onDisconnectServer"), 0u);  // a disconnect asked for is not reported
}

TEST_F(FightNetwork, RefusedConnectIsReportedOnce) {
    fc->connectServerByIP("127.0.0.1", closedPort());
    ASSERT_TRUE(listener.waitFor("onDisconnectServer"));
    // The log is compared after the receive thread has ended, so a second report would be in it.
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(listener.events(), std::vector<std::string>{"onDisconnectServer 0 connect failed"});
    EXPECT_FALSE(net->isConnected());
}

TEST_F(FightNetwork, BadDottedAddressIsAFailedConnect) {
    // 999 does not fit an address byte. The text is not null, so it passes the argument check and
    // fails later, through the listener.
    fc->connectServerByIP("999.1.2.3", 53777);
    ASSERT_TRUE(listener.waitFor("onDisconnectServer"));
    EXPECT_EQ(listener.events(), std::vector<std::string>{"onDisconnectServer 0 connect failed"});
}

TEST_F(FightNetwork, ConfiguredServerIsUsed) {
    FakeServer server;
    // Copies of process-wide settings that other tests also read; they are put back at the end.
    const std::string oldIp = CConstants::SERVER_ADDRESS_IP;
    const int oldPort = CConstants::SERVER_PORT;
    ASSERT_TRUE(CConstants::setServerAddressIP("127.0.0.1"));
    ASSERT_TRUE(CConstants::setServerPort(server.port()));
    fc->connectConfiguredServer();
    // EXPECT instead of ASSERT, so that a failure here still reaches the lines that restore the
    // settings.
    EXPECT_TRUE(server.accept());
    EXPECT_TRUE(listener.waitFor("onConnectServer"));
    CConstants::setServerAddressIP(oldIp);
    CConstants::setServerPort(oldPort);
}

TEST_F(FightNetwork, HostNameIsLookedUp) {
    FakeServer server;
    // FakeServer listens on the IPv4 loopback address alone, so the name has to lead there for
    // accept to succeed.
    fc->connectServerByDN("localhost", server.port());
    ASSERT_TRUE(server.accept());
    EXPECT_TRUE(listener.waitFor("onConnectServer"));
}

TEST_F(FightNetwork, ConnectThatNeverAnswersIsGivenUpAtTenSeconds) {
    // A listener whose queue is full drops further handshakes: the connect hangs.
    FakeServer server(0);
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because a filler that finds the queue full would otherwise hang in connect
        // and hold up the test itself.
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(server.port()));
        ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(s);
    }
    std::this_thread::sleep_for(200ms);  // let the fillers' handshakes settle into the queue
    const auto start = std::chrono::steady_clock::now();
    fc->connectServerByIP("127.0.0.1", server.port());
    // Longer than WAIT, since ten of these seconds pass even when all goes well.
    ASSERT_TRUE(listener.waitFor("onDisconnectServer", 1, 40s));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(listener.events(), std::vector<std::string>{"onDisconnectServer 0 connect failed"});
    // Half a second below the limit leaves room for timer rounding, yet still tells a real timeout
    // from an early refusal, which is reported with the same text.
    EXPECT_GE(took, 9500ms);
    EXPECT_TRUE(waitIdle());
    for (int s : fillers) ::close(s);
}

TEST_F(FightNetwork, DisconnectWhileConnectingEndsQuietly) {
    FakeServer server(0);
    int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(server.port()));
    ::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    std::this_thread::sleep_for(200ms);
    fc->connectServerByIP("127.0.0.1", server.port());
    // Gives the receive thread time to get into the hanging connect, so that the disconnect
    // interrupts it instead of coming before it.
    std::this_thread::sleep_for(200ms);
    fc->disconnectServer();
    // Five seconds is well below the ten after which a connect gives up by itself, so this passes
    // only if the disconnect cuts the wait short.
    EXPECT_TRUE(waitIdle(5s));
    EXPECT_TRUE(listener.events().empty());
    ::close(filler);
}

TEST_F(FightNetwork, SilenceIsReportedAfterThreeIntervalsAndAgainAfterThreeMore) {
    net->setHeartBeatSecs(1);  // a silence limit of 3 s instead of 15
    FakeServer server;
    connect(server);
    const auto connected = listener.timeOf("onConnectServer");
    ASSERT_TRUE(listener.waitFor("onConnectTimeout", 2));
    const auto first = listener.timeOf("onConnectTimeout", 1);
    const auto second = listener.timeOf("onConnectTimeout", 2);
    // A tenth of a second under the 3 s limit allows for rounding and for the moment between an
    // event and its time stamp.
    EXPECT_GE(first - connected, 2900ms);
    EXPECT_GE(second - first, 2900ms);
    // Silence alone does not end the connection.
    EXPECT_TRUE(net->isConnected());
    EXPECT_EQ(listener.count("onDisconnectServer"), 0u);
}

TEST_F(FightNetwork, TrafficKeepsTheSilenceTimerFresh) {
    net->setHeartBeatSecs(1);
    FakeServer server;
    connect(server);
    const Bytes ping = frameOf(reply(PING));
    // Eight pings half a second apart make four seconds of traffic, longer than the 3 s limit, so
    // a timer that was not restarted would have fired within the loop.
    for (int i = 0; i < 8; ++i) {
        server.send(ping);
        std::this_thread::sleep_for(500ms);
    }
    EXPECT_EQ(listener.count("onConnectTimeout"), 0u);
    // Once the pings stop the report must come after all, which shows that the timer was held off
    // and not switched off.
    EXPECT_TRUE(listener.waitFor("onConnectTimeout"));
}

TEST_F(FightNetwork, ClosedPeerIsReportedAtOnce) {
    FakeServer server;
    connect(server);
    const auto start = std::chrono::steady_clock::now();
    server.closeClient();
    ASSERT_TRUE(listener.waitFor("onDisconnectServer"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // not after the 15 s silence
    EXPECT_EQ(listener.events(),
              (std::vector<std::string>{"onConnectServer", "onDisconnectServer 0 connection closed"}));
    EXPECT_TRUE(waitIdle());
    EXPECT_FALSE(net->isConnected());
}

TEST_F(FightNetwork, ResetPeerIsReportedWithTheErrorsName) {
    FakeServer server;
    connect(server);
    // Linger switched on with zero seconds makes close() send a reset instead of an orderly end of
    // stream, so the game's read fails instead of returning zero.
    linger hard{1, 0};
    setsockopt(server.clientSocket(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    server.closeClient();
    ASSERT_TRUE(listener.waitFor("onDisconnectServer"));
    // The text is the system's own description of the error, where an orderly close gives
    // "connection closed".
    EXPECT_EQ(listener.count("onDisconnectServer 0 Connection reset by peer"), 1u);
}

TEST_F(FightNetwork, ListenerMayReconnectAfterADrop) {
    FakeServer server;
    connect(server);
    server.closeClient();
    ASSERT_TRUE(listener.waitFor("onDisconnectServer"));
    // No disconnectServer is needed after a drop, but the receive thread must have ended, or the
    // new connect would be ignored.
    ASSERT_TRUE(waitIdle());
    connect(server);
    EXPECT_EQ(listener.count("onConnectServer"), 2u);
}

TEST_F(FightNetwork, ChunksAreOneToTenTwentyFourBytes) {
    FakeServer server;
    {
        std::lock_guard<std::mutex> lock(g_chunkMutex);
        g_chunks.clear();
    }
    // recordChunk looks at lengths alone, so the filler sent below need not form valid messages.
    net->setDataFunction(&recordChunk);
    net->connectServerByIP("127.0.0.1", server.port());
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(listener.waitFor("onConnectServer"));
    // More than one chunk can hold: at 1024 bytes each, 5000 bytes need at least five.
    server.send(Bytes(5000, 0x01));
    const auto deadline = std::chrono::steady_clock::now() + WAIT;
    size_t total = 0;
    while (total < 5000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        std::lock_guard<std::mutex> lock(g_chunkMutex);
        // Added up afresh in each pass, as the vector still holds the earlier chunks. The lock is
        // taken after the sleep and released at the end of the pass, so the receive thread can
        // append in between.
        total = 0;
        for (size_t n : g_chunks) total += n;
    }
    std::lock_guard<std::mutex> lock(g_chunkMutex);
    EXPECT_EQ(total, 5000u);
    for (size_t n : g_chunks) {
        EXPECT_GE(n, 1u);
        EXPECT_LE(n, 1024u);
    }
}

TEST_F(FightNetwork, SendIntoAFullSocketDropsTheConnectionOnce) {
    // A small receive buffer makes the game's sends back up sooner than the system's default
    // would.
    FakeServer server(4, 4096);
    connect(server);
    // The server never reads: the frames pile up until the system has no room left.
    const Bytes frame(200, 0x00);
    int sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // A full-length return means the frame was taken, so the loop ends at the first send that
    // fails. The deadline keeps the test from running on if none does.
    while (net->sendData(frame.data(), static_cast<int>(frame.size())) == static_cast<int>(frame.size()) &&
           std::chrono::steady_clock::now() < deadline)
        ++sent;
    EXPECT_GT(sent, 0);
    ASSERT_TRUE(listener.waitFor("onDisconnectServer"));
    EXPECT_TRUE(waitIdle());
    // After the drop a send gives -1 and adds no second report, which the exact event list below
    // confirms.
    EXPECT_EQ(net->sendData(frame.data(), static_cast<int>(frame.size())), -1);
    EXPECT_EQ(listener.events(),
              (std::vector<std::string>{"onConnectServer", "onDisconnectServer 0 send failed"}));
}

TEST_F(FightNetwork, SendWithoutAConnectionFailsQuietly) {
    const unsigned char b[3] = {1, 2, 3};
    EXPECT_EQ(net->sendData(b, 3), -1);
    // A request made through the client takes the same quiet way: no event, and no connection
    // started.
    fc->syncData();
    EXPECT_TRUE(listener.events().empty());
}

TEST_F(FightNetwork, IdleConnectionUsesAlmostNoCpu) {
    // The old loop spun on empty reads; the receive thread now sleeps in poll. Measured over
    // a second of the thread's own time, generously bounded so a loaded machine cannot fail it.
    FakeServer server;
    connect(server);
    rusage before{}, after{};
    // Counts user and system time for the whole process. This thread sleeps between the two
    // readings, so the difference is almost entirely what the other threads used.
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(1s);
    getrusage(RUSAGE_SELF, &after);
    auto us = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    // Half a second of processor time in one second of waiting: a thread spinning on empty reads
    // would come close to the full second.
    EXPECT_LT(us(after) - us(before), 500000L);
}

TEST_F(FightNetwork, ExitWithAConnectionAndHeartbeatRunningIsClean) {
    // Runs the child by starting the test program anew instead of just forking, because a fork
    // made while other threads are running can copy locks that nobody will release.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit runs the destructors of static objects but not those of locals, so the connection
    // and both threads are still active while the singletons go away. Exit code 0 means this
    // neither crashed nor aborted.
    EXPECT_EXIT(
        {
            FakeServer server;
            connect(server);
            fc->startHeartBeat();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FightNetwork, SmallFramesAreNotHeldBack) {
    FakeServer server;
    connect(server);
    // Find the game's end of the connection among this process's descriptors.
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // The address the server sees as its peer is the game's local address, so its port identifies
    // the socket to look for.
    ASSERT_EQ(getpeername(server.clientSocket(), reinterpret_cast<sockaddr*>(&peer), &len), 0);
    int found = -1;
    for (int fd = 0; fd < 1024 && found < 0; ++fd) {
        sockaddr_in local{};
        socklen_t l = sizeof local;
        // getsockname simply fails for numbers that are closed or are not sockets, so the scan can
        // try them all. The server's own end is skipped.
        if (fd != server.clientSocket() && getsockname(fd, reinterpret_cast<sockaddr*>(&local), &l) == 0 &&
            local.sin_family == AF_INET && local.sin_port == peer.sin_port)
            found = fd;
    }
    ASSERT_GE(found, 0);
    int nodelay = 0;
    // getsockopt reads the buffer size from `len` and writes the used size back, so it must be set
    // again after its use for an address.
    len = sizeof nodelay;
    ASSERT_EQ(getsockopt(found, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
    EXPECT_NE(nodelay, 0);
}
