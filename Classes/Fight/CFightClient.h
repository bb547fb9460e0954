#pragma once
// The versus protocol client: the local player with the room and table it is in, every
// request of the protocol framed and written through CNetwork, the heartbeat, and the turning
// of received bytes into server messages for CMessageHandler.
//
// Threads: requests come from the main thread and, in answer to events, from the receive
// thread; the heartbeat has a thread of its own. getLock() guards the player's state, the
// room and the table (and the versus model, which shares it): hold it while using a record
// got from getClient(), getRoom() or getTable() on any thread but the receive thread.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Fight/wire/FrameCodec.h"
#include "fight.pb.h"

class CClient;
class CRoom;
class CTable;
class CMessageHandler;
class IOnFightListener;

class CFightClient {
public:
    // Put into apiVerison of every request.
    static const char* const API_VERSION;

    // How the return of a lost connection ended.
    enum ResumeOutcome {
        RESUME_GAVE_UP = 0,  // no connection within RESUME_WINDOW_MS
        RESUME_SEATED = 1,   // back in the seat the server held
        RESUME_ENDED = 2,    // logged in again, the held seat given up (its ending told, if any)
        RESUME_REFUSED = 3,  // the server knew nothing of our seat (restarted, too late)
    };
    // A lost connection is tried again for this long: beyond the server's 20 s hold, so a
    // player who comes back late still hears how the match ended.
    static constexpr int RESUME_WINDOW_MS = 30000;
    // Each try's connect is given up after this; the tries start this often at most.
    static constexpr int RESUME_CONNECT_MS = 600;
    static constexpr int RESUME_FIRST_BACKOFF_MS = 250;
    static constexpr int RESUME_MAX_BACKOFF_MS = 500;
    // A connection made that brings no answer to the resume within this is tried again.
    static constexpr int RESUME_ANSWER_MS = 3000;

    // The singleton, created on first use and kept for the whole process.
    static CFightClient* sharedFightClient();

    virtual ~CFightClient();

    // Ignored if null. Gives the listener to the connection and the message handler.
    void setListener(IOnFightListener* listener);
    IOnFightListener* getListener() const { return m_pListener.load(); }
    // Ignored if null. Takes the player (owned from then on), builds the ping frame and sets
    // the connection's heartbeat interval.
    void setClient(CClient* client);

    // Route received bytes to messageReceived, then connect (see CNetwork).
    void connectServerByIP(const char* host, int port);
    void connectServerByDN(const char* host, int port);
    // Connects to the configured versus server (CConstants::SERVER_ADDRESS_IP, SERVER_PORT).
    void connectConfiguredServer();
    // Ends the connection and stops the heartbeat, and any try to get a lost one back; the
    // resume token is forgotten.
    void disconnectServer();
    // Starts the heartbeat thread unless one is running: a ping now, then every interval.
    void startHeartBeat();
    bool isHeartBeating() const { return m_bHeartBeating.load(); }
    int getHeartBeatSecs() const { return m_iHeartBeatSecs; }

    // The connection's data function: reassembles frames and dispatches them in order.
    static void messageReceived(const unsigned char* data, int length);
    // Forgets any part of a frame still waiting; ignored while a connection runs.
    void resetStream();
    // Frames and sends one request.
    void sendMesage(CM_MESSAGE& message);

    // ---- requests; a missing room or table sends nothing and reports error() at once ----
    void getOnLineCount();
    void getRoomList();
    // Null asks the server to choose.
    void enterRoom(CRoom* room);
    void getTableList(CRoom* room);
    // A null table asks the server to choose.
    void enterTable(CRoom* room, CTable* table);
    void changeState(CRoom* room, CTable* table, PlayState state);
    void sendPoint(CRoom* room, CTable* table, int point);
    void leaveTable(CRoom* room, CTable* table);
    void changeTable(CRoom* room, CTable* table);
    void leaveRoom(CRoom* room);
    void fightComplete(CRoom* room, CTable* table, int point);
    void useProp(CRoom* room, CTable* table, int prop);
    void syncData();
    // The same requests for the current room and table.
    void sendPoint(int point);
    void changeState(PlayState state);
    void changeTable();
    void useProp(int prop);
    void fightComplete(int point);

    // The records; see the lock note above.
    std::recursive_mutex& getLock() { return m_recordMutex; }
    CClient* getClient() const { return m_pClient; }
    CRoom* getRoom() const { return m_pRoom; }
    CTable* getTable() const { return m_pTable; }
    // Used by the message handler, which runs under getLock().
    void replaceRoom(CRoom* room);
    void replaceTable(CTable* table);
    // The ping frame as sent; empty before setClient.
    std::vector<unsigned char> getPingFrame();

    // Stops the heartbeat and waits for it; called once at process exit.
    void shutdownForExit();

    // ---- resuming a lost connection ----
    // The server's resume token (a secret: kept in memory only, never logged).
    void setResumeToken(const std::string& token);
    bool hasResumeToken();
    // Gone for good (a kick, a new login): a later drop is not tried again.
    void forgetResumeToken();
    // Starts trying to get back, in the background, unless a try already runs. The outcome
    // reaches the listener's resumeFinished().
    void beginResume();
    bool isResuming() const { return m_bResuming.load(); }
    // RESUME_WINDOW_MS unless set (tests).
    void setResumeWindowMs(int ms) { m_iResumeWindowMs.store(ms); }
    // Sends the resume request on a fresh connection; the receive thread, before anything else.
    void sendResume();
    // What the server said to the resume (called by the message handler).
    void resumeAnswered(ResumeOutcome outcome);
    // Attacks used while the connection was away, sent once it is back.
    void sendHeldProps();

private:
    CFightClient();
    // A request with apiVerison, opCode and the local player filled in.
    void initRequest(CM_MESSAGE& message, OpCode opCode);
    void refuse(int opCode, int result);
    void onData(const unsigned char* data, int length);
    void stopHeartBeat();
    static void* heartBeat(void*);
    void runHeartBeat();
    void runResume();
    void allowResume();
    // Ordinary requests wait while a lost connection is being got back.
    bool holdingRequests() const { return m_bHoldRequests.load(); }

    static CFightClient* s_pFightClient;

    std::atomic<IOnFightListener*> m_pListener{nullptr};
    // Created and read under the record lock.
    CMessageHandler* m_pHandler = nullptr;
    CClient* m_pClient = nullptr;
    CRoom* m_pRoom = nullptr;
    CTable* m_pTable = nullptr;
    int m_iHeartBeatSecs = 5;
    unsigned char* m_pPingData = nullptr;
    int m_iPingLength = 0;
    std::atomic<bool> m_bHeartBeating{false};

    std::recursive_mutex m_recordMutex;
    // Guards the ping frame, which the heartbeat reads and setClient replaces.
    std::mutex m_pingMutex;
    // Wakes the heartbeat early when it is stopped.
    std::mutex m_heartBeatMutex;
    std::condition_variable m_heartBeatWake;
    // Guards the heartbeat thread's handle; never held while the thread waits.
    std::mutex m_heartBeatThreadMutex;
    std::thread m_heartBeatThread;
    // Touched by the receive thread only (and reset before a connection starts).
    versus::FrameCodec m_reader;

    std::string m_resumeToken;     // under the record lock
    std::vector<int> m_heldProps;  // under the record lock
    std::atomic<bool> m_bResuming{false};
    std::atomic<int> m_iResumeWindowMs{RESUME_WINDOW_MS};
    std::atomic<bool> m_bHoldRequests{false};
    std::mutex m_resumeMutex;
    std::condition_variable m_resumeWake;
    int m_iResumeAnswer = -1;    // under m_resumeMutex: -1 while waiting
    bool m_bResumeStop = false;  // under m_resumeMutex
    // Under m_resumeMutex: disconnectServer() was called and no connect since.
    bool m_bLeft = false;
    std::mutex m_resumeThreadMutex;
    std::thread m_resumeThread;
};
