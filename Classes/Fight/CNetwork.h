#pragma once
// The single TCP connection of versus mode. Connects and reads on a thread of its own (the
// receive thread), hands every chunk read to the data function, watches for silence and
// reports connection events to the listener. Knows nothing of messages or framing.
#include <sys/time.h>

#include <atomic>
#include <mutex>
#include <thread>

class IOnFightListener;

class CNetwork {
public:
    typedef void (*DataFunction)(const unsigned char* data, int length);

    // Chunks handed to the data function are at most this long.
    static constexpr int RECV_BUFFER_SIZE = 1024;
    // A connect that has not completed by then is given up as "connect failed".
    static constexpr int CONNECT_TIMEOUT_MS = 10000;
    // A frame the system cannot take within this time is given up and the connection dropped.
    static constexpr int SEND_TIMEOUT_MS = 3000;
    // The receive thread wakes at least this often to run the silence check.
    static constexpr int POLL_INTERVAL_MS = 100;

    // The singleton, created on first use and kept for the whole process.
    static CNetwork* sharedNetwork();

    virtual ~CNetwork();

    void connectServerByIP(const char* host, int port);
    void connectServerByDN(const char* host, int port);
    // Starts a connection attempt on a new receive thread if host is set, port is within
    // 1..65535 and no connection is running or ending; otherwise does nothing. Never blocks
    // on the network: the outcome arrives through the listener.
    void connectServer(const char* host, int port);
    // connectServer() again to the host and port of the last connection.
    void reconnect();
    // How long a connect may take before it is given up; CONNECT_TIMEOUT_MS unless set.
    void setConnectTimeoutMs(int ms) { m_iConnectTimeoutMs.store(ms); }
    // Ends the connection without a report. The receive thread notices at once and ends by
    // itself; the socket is released when it does.
    void disconnect();
    // Sends one whole frame, waiting at most SEND_TIMEOUT_MS for room in the socket. Returns
    // the length sent, or -1 when there is no connection or the send failed; a failed send
    // drops the connection, reported as onDisconnectServer(0, "send failed").
    int sendData(const unsigned char* data, int length);
    // True from socket creation until the connection has ended and released its socket.
    bool isConnected() const { return m_iSocket.load() != -1; }
    // True when no receive thread is running, so a connect would be accepted.
    bool isIdle() const;
    // Ends the connection from inside the data function, reported as
    // onDisconnectServer(0, reason); `reason` must be a literal.
    void abortConnection(const char* reason);

    void setDataFunction(DataFunction fn) { m_pfnOnData.store(fn); }
    void setListener(IOnFightListener* listener) { m_pListener.store(listener); }
    // The silence limit is three times this interval.
    void setHeartBeatSecs(int secs) { m_iHeartBeatSecs.store(secs); }
    int getHeartBeatSecs() const { return m_iHeartBeatSecs.load(); }

    // The silence check, run by the receive loop whenever nothing arrives.
    void calculateDeltaTime();
    // Body of the receive thread.
    static void* recvData(void*);

    // Stops the receive thread and waits for it; called once at process exit so the thread
    // never runs on into the teardown of what it uses.
    void shutdownForExit();

private:
    CNetwork();
    void run();
    // Connects `fd` within CONNECT_TIMEOUT_MS, giving up early when disconnect() is called.
    bool connectWithTimeout(int fd, const void* addr, unsigned addrLength);
    void start(const char* host, int port, bool byIP);
    void report(const char* text);
    // Wakes the receive thread and any waiting send; the receive thread alone closes.
    void shutdownSocket();
    // Drops the connection, to be reported as onDisconnectServer(0, reason).
    void dropConnection(const char* reason);
    void closeSocket();

    static CNetwork* s_pNetwork;

    std::atomic<DataFunction> m_pfnOnData{nullptr};
    std::atomic<IOnFightListener*> m_pListener{nullptr};
    std::atomic<bool> m_bRunning{false};
    std::atomic<int> m_iSocket{-1};
    char m_szHost[64];
    int m_iPort = 0;
    bool m_bByIP = false;
    std::atomic<int> m_iHeartBeatSecs{100};
    std::atomic<int> m_iConnectTimeoutMs{CONNECT_TIMEOUT_MS};
    struct timeval m_tvLastReceive {};

    // True once connected, until the receive thread begins to wind the connection down.
    std::atomic<bool> m_bConnected{false};
    // What ended the connection when a send or the data function dropped it.
    std::atomic<const char*> m_pAbortReason{nullptr};
    // Set by disconnect(): the connection ends without a report.
    std::atomic<bool> m_bStopRequested{false};
    // Serialises sends so frames never interleave; the socket is only closed while held.
    std::mutex m_sendMutex;
    // Held while the descriptor is shut down or closed, so neither meets a reused number.
    std::mutex m_fdMutex;
    // Guards the thread handle.
    std::mutex m_threadMutex;
    std::thread m_thread;
    std::atomic<bool> m_bThreadActive{false};
};
