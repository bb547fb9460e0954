// How fast server frames are parsed and dispatched from one buffer, and how much of a core an
// idle connected client costs (the receive thread waiting, the heartbeat pinging).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "Fight/CClient.h"
#include "Fight/CFightClient.h"
#include "Fight/CNetwork.h"
#include "Fight/CRoom.h"
#include "Fight/CTable.h"
#include "Fight/IOnFightListener.h"
#include "bamboo/base/Log.h"
#include "fight.pb.h"

namespace {

// Stands in for the game as the client's listener: it counts callbacks and frees the clients and
// lists handed to it, so that they do not pile up over thousands of frames. The fields are atomic
// because a callback may run on another thread than the one reading them.
class CountingListener : public IOnFightListener {
public:
    std::atomic<long> calls{0};
    std::atomic<bool> connected{false};
    void getOnlineCount(int) override { ++calls; }
    // The list and its elements are separate heap objects; the elements go first, while the list
    // can still be walked.
    void getRoomList(CRoomList* rooms) override {
        for (CRoom* r : *rooms) delete r;
        delete rooms;
        ++calls;
    }
    void getTableList(CTableList* tables) override {
        for (CTable* t : *tables) delete t;
        delete tables;
        ++calls;
    }
    void enterRoom(CClient* c, CRoom*) override { release(c); }
    void enterTable(CClient* c, CTable*) override { release(c); }
    void changeState(CClient* c, int) override { release(c); }
    void gameStart() override { ++calls; }
    void sendPoint(CClient* c, int) override { release(c); }
    void syncData(CClient* c, CRoom*, CTable*) override { release(c); }
    void leaveTable(CTable* t, CClient* c) override {
        delete t;
        release(c);
    }
    void changeTable(CTable* t) override { delete t; }
    void leaveRoom(CClient* c, CRoom* r) override {
        release(c);
        delete r;
    }
    void fightComplete(CClient* c, int) override { release(c); }
    void gameFinish(int) override { ++calls; }
    void useProp(CClient* c, int) override { release(c); }
    void error(int, int) override { ++calls; }
    void unSupportMessageType(int) override { ++calls; }
    void onDisconnectServer(int, const char*) override {}
    void onConnectTimeout() override {}
    void kickByServer(CClient* c, int) override { release(c); }
    void onConnectServer() override { connected = true; }

private:
    // Frees a client made for one message, but spares the one registered in setUp(): CFightClient
    // still holds that pointer, and deleting it would leave it dangling. The call is counted
    // either way.
    void release(CClient* c) {
        if (c != CFightClient::sharedFightClient()->getClient()) delete c;
        ++calls;
    }
};

CountingListener g_listener;

// The benchmark library may call a benchmark function several times while it settles on an
// iteration count, so the static flag keeps the listener and client from being installed again.
void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    bamboo::setLogEnabled(false);
    CFightClient* fc = CFightClient::sharedFightClient();
    fc->setListener(&g_listener);
    fc->setClient(new CClient("me", "Ann", 0, 1));
}

// Appends one message as the stream carries it: the body's length as a varint, then the body. A
// body of 300 bytes gets the two-byte prefix AC 02.
void appendFrame(std::vector<unsigned char>& out, const SM_MESSAGE& m) {
    std::string body = m.SerializeAsString();
    // Five bytes is the longest a 32-bit varint can be; the returned end pointer marks how many
    // were used.
    unsigned char head[5];
    unsigned char* end = google::protobuf::io::CodedOutputStream::WriteVarint32ToArray(
        static_cast<uint32_t>(body.size()), head);
    out.insert(out.end(), head, end);
    out.insert(out.end(), body.begin(), body.end());
}

// A match's worth of traffic: the rival's scores and attacks, state changes and pings.
std::vector<unsigned char> matchTraffic(int frames) {
    std::vector<unsigned char> out;
    for (int i = 0; i < frames; ++i) {
        SM_MESSAGE m;
        m.set_opresult(SUCCESS);
        m.mutable_client()->set_id("rival");
        m.mutable_client()->set_name("Bo");
        switch (i % 4) {
            case 0:
                m.set_opcode(SEND_POINT);
                m.set_point(i * 200);
                break;
            case 1:
                m.set_opcode(USE_PROP);
                // This case sees i = 1, 5, 9, so the data runs through 5, 6, 4 and repeats.
                m.set_data(4 + i % 3);
                break;
            case 2:
                m.set_opcode(CHANGE_STATE);
                m.set_playstate(READY);
                break;
            default:
                m.set_opcode(PING);
                // The client was filled in before the switch, so a ping has to drop it again to
                // travel without one.
                m.clear_client();
                break;
        }
        appendFrame(out, m);
    }
    return out;
}

void BM_FramesParsedAndDispatched(benchmark::State& state) {
    setUp();
    const int frames = 10000;
    // Built once outside the timed loop, so serialising is not measured.
    const std::vector<unsigned char> buffer = matchTraffic(frames);
    for (auto _ : state) {
        // In receive-sized chunks, as the socket hands them over.
        for (size_t at = 0; at < buffer.size(); at += CNetwork::RECV_BUFFER_SIZE) {
            // The cuts ignore frame boundaries, so one frame can be split between two calls; the
            // last chunk is just what remains. The buffer ends on a whole frame, so the next pass
            // starts at a frame's beginning.
            size_t n = std::min<size_t>(CNetwork::RECV_BUFFER_SIZE, buffer.size() - at);
            CFightClient::messageReceived(buffer.data() + at, static_cast<int>(n));
        }
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_FramesParsedAndDispatched)->Unit(benchmark::kMillisecond);

// CPU time of the whole process, so the client's background threads are included, not just the
// caller.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_IdleConnectedClientCpu(benchmark::State& state) {
    setUp();
    int listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system choose a free one; getsockname() below reads it
    // back for the client to connect to.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd, 1);
    socklen_t len = sizeof addr;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);

    CFightClient* fc = CFightClient::sharedFightClient();
    // Cleared before connecting, since a value left from an earlier call would end the wait below
    // at once.
    g_listener.connected = false;
    fc->connectServerByIP("127.0.0.1", ntohs(addr.sin_port));
    // The accepted socket is never read or written; it is held open so that the client stays
    // connected while it is measured.
    int peer = ::accept(listenFd, nullptr, nullptr);
    while (!g_listener.connected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fc->startHeartBeat();

    for (auto _ : state) {
        const double before = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        // The real elapsed time is used because a sleep may overrun. For example, 0.02 s of CPU
        // over 10 s gives 0.2 percent.
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["cpu_percent_of_a_core"] = 100.0 * (processCpuSeconds() - before) / wall;
    }
    // The client disconnects before the peer's socket closes, so it does not meet a hang-up from
    // the other side first.
    fc->disconnectServer();
    ::close(peer);
    ::close(listenFd);
}
// One pass is fixed because the library otherwise repeats until enough CPU time has built up, and
// a sleeping loop gathers hardly any.
BENCHMARK(BM_IdleConnectedClientCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
