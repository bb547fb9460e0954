/*
 * Turns the player's versus actions into framed protobuf requests and the server's byte stream
 * back into messages for the handler. Outgoing calls fill a CM_MESSAGE, frame it and give it to
 * CNetwork; incoming bytes pass through the frame reader to m_pHandler. One thread repeats a
 * stored ping and another reconnects after a loss, and while the latter waits for the server's
 * answer ordinary requests are held back. The client, room and table records are shared between
 * threads under the recursive m_recordMutex, while the ping, heartbeat and resume states have
 * mutexes of their own.
 */
#include "Fight/CFightClient.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "App/CConstants.h"
#include "Fight/CClient.h"
#include "Fight/CMessageHandler.h"
#include "Fight/CNetwork.h"
#include "Fight/CRoom.h"
#include "Fight/CTable.h"
#include "Fight/FightText.h"
#include "Fight/IOnFightListener.h"
#include "bamboo/base/Log.h"

const char* const CFightClient::API_VERSION = "0.1.0";
CFightClient* CFightClient::s_pFightClient = nullptr;

namespace {

// std::atexit takes a plain function without arguments, so this one fetches the instance itself.
void stopFightClientAtExit() { CFightClient::sharedFightClient()->shutdownForExit(); }

// True on the thread that gets a lost connection back.
thread_local bool t_bOnResumeThread = false;

// One frame: the varint32 length, then the message. Empty when the message cannot be written
// or is longer than the server reads.
std::vector<unsigned char> frameMessage(const CM_MESSAGE& message) {
    std::string frame;
    // An empty result means "do not send", and callers test for it. The length prefix grows with
    // the body: 200 bytes need a two-byte varint, giving a frame of 202.
    if (!message.IsInitialized() || !versus::FrameCodec::encode(message, &frame)) return {};
    return std::vector<unsigned char>(frame.begin(), frame.end());
}

}  // namespace

CFightClient* CFightClient::sharedFightClient() {
    // Several threads may ask for the instance first. call_once lets one build it, and the others
    // return only when the pointer is set.
    static std::once_flag once;
    std::call_once(once, [] {
        // The connection first, so its exit handler runs after ours.
        CNetwork::sharedNetwork();
        s_pFightClient = new CFightClient();
        std::atexit(stopFightClientAtExit);
    });
    return s_pFightClient;
}

CFightClient::CFightClient() = default;

// The heartbeat has to be stopped before the ping buffer goes, because its thread copies from that
// buffer.
CFightClient::~CFightClient() {
    CNetwork::sharedNetwork()->disconnect();
    stopHeartBeat();
    delete[] m_pPingData;
    delete m_pHandler;
    delete m_pTable;
    delete m_pRoom;
    delete m_pClient;
}

// Null is ignored, so a listener once set can be replaced but not removed. The pointer is atomic
// because the resume thread and refuse() read it without the record lock. Until the first call
// creates the handler, incoming messages are parsed and then dropped.
void CFightClient::setListener(IOnFightListener* listener) {
    if (!listener) return;
    m_pListener.store(listener);
    CNetwork::sharedNetwork()->setListener(listener);
    std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
    if (!m_pHandler) m_pHandler = new CMessageHandler();
    m_pHandler->setListener(listener);
}

// Takes ownership of the record and deletes the one it replaces. Passing the current record again
// is allowed and rebuilds the ping from its present fields, which is needed after changing them,
// since the heartbeat sends a stored copy.
void CFightClient::setClient(CClient* client) {
    if (!client) return;
    CM_MESSAGE ping;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        if (m_pClient != client) {
            delete m_pClient;
            m_pClient = client;
        }
        initRequest(ping, PING);
    }
    std::vector<unsigned char> frame = frameMessage(ping);
    {
        // The ping has its own mutex, so the heartbeat never waits for the record lock, which is
        // held while a message is handled.
        std::lock_guard<std::mutex> lock(m_pingMutex);
        delete[] m_pPingData;
        m_pPingData = new unsigned char[frame.size()];
        std::copy(frame.begin(), frame.end(), m_pPingData);
        // A ping that could not be framed is stored with length 0, which makes the heartbeat skip
        // sending.
        m_iPingLength = static_cast<int>(frame.size());
    }
    BBLOG("heartBeat  %d,  %s", static_cast<int>(frame.size()),
          fight::showAsText(frame.data(), frame.size()).c_str());
    CNetwork::sharedNetwork()->setHeartBeatSecs(m_iHeartBeatSecs);
}

// Returns a copy, so the ping can be sent without a lock while setClient replaces the buffer.
std::vector<unsigned char> CFightClient::getPingFrame() {
    std::lock_guard<std::mutex> lock(m_pingMutex);
    return std::vector<unsigned char>(m_pPingData, m_pPingData + m_iPingLength);
}

// The order matters: resuming is allowed again, the receiver is set and old bytes are dropped
// before the connection starts, so its first bytes find everything ready.
void CFightClient::connectServerByIP(const char* host, int port) {
    allowResume();
    CNetwork* network = CNetwork::sharedNetwork();
    network->setDataFunction(&CFightClient::messageReceived);
    resetStream();
    network->connectServerByIP(host, port);
}

void CFightClient::connectServerByDN(const char* host, int port) {
    allowResume();
    CNetwork* network = CNetwork::sharedNetwork();
    network->setDataFunction(&CFightClient::messageReceived);
    resetStream();
    network->connectServerByDN(host, port);
}

// Undoes the mark left by disconnectServer(); with it still set, beginResume() would return at
// once and a lost connection would not be retried.
void CFightClient::allowResume() {
    std::lock_guard<std::mutex> lock(m_resumeMutex);
    m_bLeft = false;
}

void CFightClient::connectConfiguredServer() {
    connectServerByIP(CConstants::SERVER_ADDRESS_IP, CConstants::SERVER_PORT);
}

void CFightClient::resetStream() {
    // A fresh connection starts a fresh stream; while one runs its bytes must stay.
    if (CNetwork::sharedNetwork()->isIdle()) m_reader.reset();
}

void CFightClient::disconnectServer() {
    // Leaving for good: no try to get back runs on, and no seat is ours to come back to.
    {
        std::lock_guard<std::mutex> lock(m_resumeMutex);
        // Both flags change under one lock: m_bResumeStop ends a resume that is running, and
        // m_bLeft keeps a new one from starting until the next connect call.
        m_bResumeStop = true;
        m_bLeft = true;
    }
    m_resumeWake.notify_all();
    m_bHoldRequests.store(false);
    forgetResumeToken();
    CNetwork::sharedNetwork()->disconnect();
    stopHeartBeat();
    // A try that was under way ends within a few ms; a connection made next must not be taken
    // for one of its tries. Not waited for from that thread itself.
    const bool own = t_bOnResumeThread;
    // The wait is bounded: it checks every 2 ms and gives up after 500 ms. On the resume thread it
    // is skipped, because m_bResuming is cleared only when that thread's own run ends.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!own && m_bResuming.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Does nothing while a heartbeat runs. m_heartBeatThreadMutex guards the thread object and
// m_heartBeatMutex the flag its loop waits on.
void CFightClient::startHeartBeat() {
    std::lock_guard<std::mutex> threadLock(m_heartBeatThreadMutex);
    if (m_bHeartBeating.load()) return;
    // A thread told to stop ends at once; wait for it rather than run two.
    if (m_heartBeatThread.joinable()) m_heartBeatThread.join();
    {
        std::lock_guard<std::mutex> lock(m_heartBeatMutex);
        m_bHeartBeating.store(true);
    }
    try {
        m_heartBeatThread = std::thread([] { heartBeat(nullptr); });
    } catch (const std::system_error& e) {
        // With the flag cleared again, a later call can try to start the thread once more.
        m_bHeartBeating.store(false);
        BBLOG("CFightClient: no heartbeat thread: %s", e.what());
    }
}

// The flag is cleared under the mutex the loop waits with, so the wake-up cannot fall between the
// loop's check and its sleep. The thread is then joined, except when it is the caller: a thread
// cannot join itself, so it is detached.
void CFightClient::stopHeartBeat() {
    {
        std::lock_guard<std::mutex> lock(m_heartBeatMutex);
        m_bHeartBeating.store(false);
    }
    m_heartBeatWake.notify_all();
    std::lock_guard<std::mutex> threadLock(m_heartBeatThreadMutex);
    if (!m_heartBeatThread.joinable()) return;
    if (m_heartBeatThread.get_id() == std::this_thread::get_id())
        m_heartBeatThread.detach();
    else
        m_heartBeatThread.join();
}

void* CFightClient::heartBeat(void*) {
    sharedFightClient()->runHeartBeat();
    return nullptr;
}

// Pings first and waits afterwards, so a ping goes out as soon as the heartbeat starts. The lock
// is released while sending, so stopHeartBeat() can clear the flag without waiting for the
// network.
void CFightClient::runHeartBeat() {
    std::unique_lock<std::mutex> lock(m_heartBeatMutex);
    while (m_bHeartBeating.load()) {
        lock.unlock();
        std::vector<unsigned char> ping = getPingFrame();
        // Pings do not go through sendMesage(), so the hold during a resume has to be tested here
        // as well.
        if (!ping.empty() && !holdingRequests())
            CNetwork::sharedNetwork()->sendData(ping.data(), static_cast<int>(ping.size()));
        lock.lock();
        // The wait ends early when the flag is cleared, so stopping does not take a whole
        // interval.
        m_heartBeatWake.wait_for(lock, std::chrono::seconds(m_iHeartBeatSecs),
                                 [this] { return !m_bHeartBeating.load(); });
    }
}

// Ends and joins both threads before the process tears down. The stop flag also keeps the resume
// thread from calling the listener.
void CFightClient::shutdownForExit() {
    {
        std::lock_guard<std::mutex> lock(m_resumeMutex);
        m_bResumeStop = true;
    }
    m_resumeWake.notify_all();
    {
        std::lock_guard<std::mutex> lock(m_resumeThreadMutex);
        if (m_resumeThread.joinable()) {
            if (m_resumeThread.get_id() == std::this_thread::get_id())
                m_resumeThread.detach();
            else
                m_resumeThread.join();
        }
    }
    stopHeartBeat();
}

void CFightClient::setResumeToken(const std::string& token) {
    std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
    m_resumeToken = token;
}

bool CFightClient::hasResumeToken() {
    std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
    return !m_resumeToken.empty();
}

// Props waiting to be sent were meant for the seat being given up, so they go together with the
// token.
void CFightClient::forgetResumeToken() {
    std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
    m_resumeToken.clear();
    m_heldProps.clear();
}

// Starts the thread that tries to get the seat back. A second call during a resume returns without
// effect, so repeated reports of one loss start one thread.
void CFightClient::beginResume() {
    std::lock_guard<std::mutex> threadLock(m_resumeThreadMutex);
    {
        // A player who left versus meanwhile (on another thread) is not taken back.
        std::lock_guard<std::mutex> lock(m_resumeMutex);
        if (m_bLeft || m_bResuming.load()) return;
        m_bResuming.store(true);
        m_bResumeStop = false;
        // -1 stands for "no answer yet"; runResume() takes any value from 0 up as the server's
        // answer.
        m_iResumeAnswer = -1;
    }
    // Set before the old connection ends, so no ordinary request can slip out on the new one ahead
    // of the resume request.
    m_bHoldRequests.store(true);
    // The connection that dropped ends here; the token stays for the next.
    CNetwork::sharedNetwork()->disconnect();
    stopHeartBeat();
    if (m_resumeThread.joinable()) {
        // Only ever the thread of an earlier resume that has reported and is ending.
        if (m_resumeThread.get_id() == std::this_thread::get_id())
            m_resumeThread.detach();
        else
            m_resumeThread.join();
    }
    try {
        m_resumeThread = std::thread([this] { runResume(); });
    } catch (const std::system_error& e) {
        BBLOG("CFightClient: no resume thread: %s", e.what());
        // Without a thread nobody else would clear these flags or report the end, so both are done
        // here and the listener hears RESUME_GAVE_UP.
        m_bResuming.store(false);
        m_bHoldRequests.store(false);
        IOnFightListener* listener = m_pListener.load();
        if (listener) listener->resumeFinished(RESUME_GAVE_UP);
    }
}

// Repeats connection tries until an answer, a stop or the end of the window. It only opens the
// connection: sendResume() sends the token and resumeAnswered() delivers the result. m_resumeMutex
// is held throughout the loop except during waits and the disconnect after a failed try.
void CFightClient::runResume() {
    t_bOnResumeThread = true;
    typedef std::chrono::steady_clock Clock;
    CNetwork* network = CNetwork::sharedNetwork();
    // The window is read once and covers all tries together. It is not tested while a try awaits
    // its answer, so a resume can end somewhat after the deadline.
    const Clock::time_point started = Clock::now(),
                            deadline = started + std::chrono::milliseconds(m_iResumeWindowMs.load());
    int backoff = RESUME_FIRST_BACKOFF_MS, outcome = RESUME_GAVE_UP, tries = 0;
    std::unique_lock<std::mutex> lock(m_resumeMutex);
    auto stopped = [this] { return m_bResumeStop; };
    while (!m_bResumeStop && Clock::now() < deadline) {
        // The connection that dropped has to be wound down before another can start.
        while (!network->isIdle() && !m_bResumeStop && Clock::now() < deadline)
            m_resumeWake.wait_for(lock, std::chrono::milliseconds(10), stopped);
        if (m_bResumeStop || Clock::now() >= deadline) break;
        // Clears whatever an earlier try left, so that only an answer arriving from here on
        // counts.
        m_iResumeAnswer = -1;
        ++tries;
        // Started under the lock: once disconnectServer() has said stop, no try starts.
        network->setConnectTimeoutMs(RESUME_CONNECT_MS);
        resetStream();
        network->reconnect();
        // Until the server answers, the try fails (the connection ends), or it takes too long.
        const Clock::time_point giveUp =
            Clock::now() + std::chrono::milliseconds(RESUME_CONNECT_MS + RESUME_ANSWER_MS);
        // Waits in slices of 10 ms, because a connection that fails sends no signal here and is
        // noticed only by asking isIdle() again.
        while (m_iResumeAnswer < 0 && !m_bResumeStop && Clock::now() < giveUp && !network->isIdle())
            m_resumeWake.wait_for(lock, std::chrono::milliseconds(10));
        if (m_iResumeAnswer >= 0) {
            // Any answer ends the tries, a refusal too; the listener receives it unchanged.
            outcome = m_iResumeAnswer;
            break;
        }
        if (!network->isIdle()) {
            // Released so that resumeAnswered() and disconnectServer(), which need this mutex, are
            // not blocked while the connection closes.
            lock.unlock();
            network->disconnect();
            lock.lock();
        }
        m_resumeWake.wait_for(lock, std::chrono::milliseconds(backoff), stopped);
        // The pause doubles after each failed try up to the limit. With a first pause of 100 and a
        // limit of 500, for example, the pauses would be 100, 200, 400, 500, 500.
        backoff = std::min(backoff * 2, RESUME_MAX_BACKOFF_MS);
    }
    // Kept in a local, because once m_bResuming is cleared below, a new beginResume() may reset
    // the member before the last line needs it.
    const bool stop = m_bResumeStop;
    lock.unlock();
    // The short limit was for resume tries; ordinary connections get the usual one back.
    network->setConnectTimeoutMs(CNetwork::CONNECT_TIMEOUT_MS);
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    BBLOG("versus: resume ended with %d after %d tries, %ld ms", outcome, tries, ms);
    if (outcome == RESUME_GAVE_UP) network->disconnect();
    m_bHoldRequests.store(false);
    // Cleared before the listener is called, so resumeFinished() may itself begin another resume.
    // A stopped resume reports nothing.
    m_bResuming.store(false);
    IOnFightListener* listener = m_pListener.load();
    if (listener && !stop) listener->resumeFinished(outcome);
}

// Sends a ping carrying the stored token in place of the empty one from initRequest(). It goes
// straight to CNetwork, because sendMesage() drops everything while requests are held.
void CFightClient::sendResume() {
    CM_MESSAGE m;
    initRequest(m, PING);
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        m.set_resumetoken(m_resumeToken);
    }
    std::vector<unsigned char> frame = frameMessage(m);
    // Not logged: the frame holds the token.
    if (!frame.empty()) CNetwork::sharedNetwork()->sendData(frame.data(), static_cast<int>(frame.size()));
    BBLOG("versus: asked to resume");
}

// Hands the server's answer to the waiting runResume(). Answers outside a resume are ignored, and
// of several the first one counts.
void CFightClient::resumeAnswered(ResumeOutcome outcome) {
    if (!m_bResuming.load()) return;
    {
        std::lock_guard<std::mutex> lock(m_resumeMutex);
        if (m_iResumeAnswer >= 0) return;
        m_iResumeAnswer = outcome;
    }
    // Requests may go out again from here on: the server knows who this connection is.
    m_bHoldRequests.store(false);
    m_resumeWake.notify_all();
}

// The list is swapped out under the lock and walked as a local copy. If requests are held again
// meanwhile, useProp() puts the prop back into m_heldProps without disturbing this loop.
void CFightClient::sendHeldProps() {
    std::vector<int> props;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        props.swap(m_heldProps);
    }
    for (int prop : props) useProp(prop);
}

void CFightClient::messageReceived(const unsigned char* data, int length) {
    sharedFightClient()->onData(data, length);
}

// Network chunks do not match message borders, so each chunk is added to the reader and every
// complete frame is taken out. A chunk with two and a half frames handles two messages, and the
// half waits for the next call.
void CFightClient::onData(const unsigned char* data, int length) {
    if (!data || length <= 0) {
        BBLOG("message = null");
        return;
    }
    m_reader.feed(data, static_cast<size_t>(length));
    for (;;) {
        std::string_view body;
        versus::FrameCodec::Status result = m_reader.next(&body);
        if (result == versus::FrameCodec::Status::NEED_MORE) break;
        if (result == versus::FrameCodec::Status::BROKEN) {
            const char* reason = m_reader.error();
            if (m_reader.fault() == versus::FrameCodec::Fault::LONG_FRAME)
                BBLOG("Message frame refused  %s  %u", reason, m_reader.refusedLength());
            else
                BBLOG("Message frame refused  %s", reason);
            // After a bad length the start of the next frame cannot be found, so the stream is
            // dropped and the connection ended.
            m_reader.reset();
            CNetwork::sharedNetwork()->abortConnection(reason);
            break;
        }
        SM_MESSAGE message;
        // Parsed partially and checked after, so the runtime logs nothing of its own.
        if (!message.ParsePartialFromArray(body.data(), static_cast<int>(body.size())) ||
            !message.IsInitialized()) {
            BBLOG("Message parse error  %d, %d,  %s", length, static_cast<int>(body.size()),
                  fight::showAsText(data, static_cast<size_t>(length)).c_str());
            // Here the frame's borders were sound, so only this message is lost and reading goes
            // on with the next.
            continue;
        }
        // Locked for one message at a time, so other threads get a turn between messages. The
        // mutex is recursive, so code run by the handler can call replaceRoom() or
        // setResumeToken() on this thread.
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        if (m_pHandler) m_pHandler->messageProc(message);
    }
}

// The common way out for all requests except pings. A request made during a hold is dropped
// without telling the listener; only useProp(int) keeps its prop for later.
void CFightClient::sendMesage(CM_MESSAGE& message) {
    // Before the server has taken us back, any other request would log in afresh and give up
    // the seat it holds.
    if (holdingRequests()) return;
    std::vector<unsigned char> frame = frameMessage(message);
    if (frame.empty()) {
        BBLOG("SerializeToCodedStream  error");
        return;
    }
    CNetwork::sharedNetwork()->sendData(frame.data(), static_cast<int>(frame.size()));
    BBLOG("sendMesage  %d,  %d,  %s", static_cast<int>(message.opcode()), static_cast<int>(frame.size()),
          fight::showAsText(frame.data(), frame.size()).c_str());
}

// Fills what every request shares. It locks by itself, but callers that also copy a room or table
// already hold the lock, which works because the mutex is recursive.
void CFightClient::initRequest(CM_MESSAGE& message, OpCode opCode) {
    std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
    message.set_apiverison(API_VERSION);
    message.set_opcode(opCode);
    // We take resume tokens: the server offers one at login.
    message.set_resumetoken("");
    // The client part is present either way; without a record it carries an empty id.
    if (m_pClient)
        m_pClient->convertToMessage(message.mutable_client());
    else
        message.mutable_client()->set_id("");
}

// Reports a request that fails its checks through the listener's error(), with nothing sent.
void CFightClient::refuse(int opCode, int result) {
    IOnFightListener* listener = m_pListener.load();
    if (listener) listener->error(opCode, result);
}

// Takes ownership and deletes the old room, so pointers to it must not be used afterwards. Null
// just clears it. The same pointer is left alone, as deleting it would leave the member dangling.
void CFightClient::replaceRoom(CRoom* room) {
    std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
    if (room == m_pRoom) return;
    delete m_pRoom;
    m_pRoom = room;
}

void CFightClient::replaceTable(CTable* table) {
    std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
    if (table == m_pTable) return;
    delete m_pTable;
    m_pTable = table;
}

// ---- requests ----

void CFightClient::getOnLineCount() {
    CM_MESSAGE m;
    initRequest(m, GET_ONLINE_COUNT);
    BBLOG("getOnLineCount");
    sendMesage(m);
}

void CFightClient::getRoomList() {
    CM_MESSAGE m;
    initRequest(m, GET_ROOMLIST);
    BBLOG("getRoomList");
    sendMesage(m);
}

void CFightClient::enterRoom(CRoom* room) {
    CM_MESSAGE m;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        initRequest(m, ENTER_ROOM);
        // A null room is accepted here, and the request then names no room.
        if (room) room->convertToMessage(m.mutable_room());
    }
    BBLOG("enterRoom");
    sendMesage(m);
}

void CFightClient::getTableList(CRoom* room) {
    if (!room) return refuse(GET_TABLELIST, PARAMETER_LACK);
    CM_MESSAGE m;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        initRequest(m, GET_TABLELIST);
        room->convertToMessage(m.mutable_room());
    }
    BBLOG("getTableList");
    sendMesage(m);
}

void CFightClient::enterTable(CRoom* room, CTable* table) {
    if (!room) return refuse(ENTER_TABLE, PARAMETER_LACK);
    CM_MESSAGE m;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        initRequest(m, ENTER_TABLE);
        room->convertToMessage(m.mutable_room());
        // The table is optional, unlike the room; without one the request names only the room.
        if (table) table->convertToMessage(m.mutable_table());
    }
    BBLOG("enterTable");
    sendMesage(m);
}

void CFightClient::changeState(CRoom* room, CTable* table, PlayState state) {
    if (!room) {
        BBLOG("changeState  1");
        return refuse(CHANGE_STATE, PARAMETER_LACK);
    }
    if (!table) {
        BBLOG("changeState  2");
        return refuse(CHANGE_STATE, PARAMETER_LACK);
    }
    // Checked after the room and table, so a missing record is reported before a bad state. Both
    // ends of the range are accepted, and the cast lets values outside the enum be compared.
    if (static_cast<int>(state) < NOT_READY || static_cast<int>(state) > COUNT) {
        BBLOG("changeState  3");
        return refuse(CHANGE_STATE, STATE_ERRO);
    }
    CM_MESSAGE m;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        initRequest(m, CHANGE_STATE);
        room->convertToMessage(m.mutable_room());
        table->convertToMessage(m.mutable_table());
        m.set_playstate(state);
    }
    BBLOG("changeState");
    sendMesage(m);
}

void CFightClient::sendPoint(CRoom* room, CTable* table, int point) {
    if (!room || !table) return refuse(SEND_POINT, PARAMETER_LACK);
    CM_MESSAGE m;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        initRequest(m, SEND_POINT);
        room->convertToMessage(m.mutable_room());
        table->convertToMessage(m.mutable_table());
        m.set_point(point);
    }
    BBLOG("sendPoint");
    sendMesage(m);
}

// Only asks the server: m_pTable stays as it is until replaceTable() is called.
void CFightClient::leaveTable(CRoom* room, CTable* table) {
    if (!room || !table) return refuse(LEAVE_TABLE, PARAMETER_LACK);
    CM_MESSAGE m;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        initRequest(m, LEAVE_TABLE);
        room->convertToMessage(m.mutable_room());
        table->convertToMessage(m.mutable_table());
    }
    BBLOG("leaveTable");
    sendMesage(m);
}

void CFightClient::changeTable(CRoom* room, CTable* table) {
    if (!room || !table) return refuse(CHANGE_TABLE, PARAMETER_LACK);
    CM_MESSAGE m;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        initRequest(m, CHANGE_TABLE);
        room->convertToMessage(m.mutable_room());
        table->convertToMessage(m.mutable_table());
    }
    BBLOG("changeTable");
    sendMesage(m);
}

void CFightClient::leaveRoom(CRoom* room) {
    if (!room) return refuse(LEAVE_ROOM, PARAMETER_LACK);
    CM_MESSAGE m;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        initRequest(m, LEAVE_ROOM);
        room->convertToMessage(m.mutable_room());
    }
    BBLOG("leaveRoom");
    sendMesage(m);
}

void CFightClient::fightComplete(CRoom* room, CTable* table, int point) {
    if (!room || !table) return refuse(FIGHT_COMPLETE, PARAMETER_LACK);
    CM_MESSAGE m;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        initRequest(m, FIGHT_COMPLETE);
        room->convertToMessage(m.mutable_room());
        table->convertToMessage(m.mutable_table());
        m.set_point(point);
    }
    BBLOG("fightComplete");
    sendMesage(m);
}

// The prop index travels in the general data field. This form does not queue, so during a hold its
// request is dropped.
void CFightClient::useProp(CRoom* room, CTable* table, int prop) {
    if (!room || !table) return refuse(USE_PROP, PARAMETER_LACK);
    CM_MESSAGE m;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
        initRequest(m, USE_PROP);
        room->convertToMessage(m.mutable_room());
        table->convertToMessage(m.mutable_table());
        m.set_data(prop);
    }
    BBLOG("useProp");
    sendMesage(m);
}

void CFightClient::syncData() {
    CM_MESSAGE m;
    initRequest(m, SYNC_DATA);
    BBLOG("syncData");
    sendMesage(m);
}

// The current records are read under the lock so the receive thread cannot release them
// between the check and the conversion.
void CFightClient::sendPoint(int point) {
    // The inner call locks again, which the recursive mutex permits. With no current room or
    // table, the listener gets PARAMETER_LACK.
    std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
    sendPoint(m_pRoom, m_pTable, point);
}

void CFightClient::changeState(PlayState state) {
    std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
    changeState(m_pRoom, m_pTable, state);
}

void CFightClient::changeTable() {
    std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
    changeTable(m_pRoom, m_pTable);
}

void CFightClient::useProp(int prop) {
    std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
    // Paid for already: sent once the connection is back.
    if (holdingRequests()) {
        // Only the index is kept, so the prop is later sent for whatever room and table are
        // current then, in the order of use.
        m_heldProps.push_back(prop);
        return;
    }
    useProp(m_pRoom, m_pTable, prop);
}

void CFightClient::fightComplete(int point) {
    std::lock_guard<std::recursive_mutex> lock(m_recordMutex);
    // As in the other short forms, a missing room or table is refused by the full form, so no
    // check is needed here.
    fightComplete(m_pRoom, m_pTable, point);
}
