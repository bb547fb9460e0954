// The versus frame reader and dispatch on arbitrary bytes in arbitrary chunks: never a crash,
// never a read past what arrived, never a leaked record.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "Fight/CClient.h"
#include "Fight/CFightClient.h"
#include "Fight/CRoom.h"
#include "Fight/CTable.h"
#include "Fight/IOnFightListener.h"
#include "Fight/wire/FrameCodec.h"
#include "bamboo/base/Log.h"
#include "fight.pb.h"

namespace {

// Releases what it is handed, as the real listener must; touches every field it gets.
class ReleasingListener : public IOnFightListener {
public:
    void getOnlineCount(int) override {}
    void getRoomList(CRoomList* rooms) override {
        for (CRoom* r : *rooms) delete r;
        delete rooms;
    }
    void getTableList(CTableList* tables) override {
        for (CTable* t : *tables) delete t;
        delete tables;
    }
    void enterRoom(CClient* c, CRoom*) override { release(c); }
    void enterTable(CClient* c, CTable*) override { release(c); }
    void changeState(CClient* c, int) override { release(c); }
    void gameStart() override {}
    void sendPoint(CClient* c, int) override { release(c); }
    void syncData(CClient* c, CRoom* r, CTable* t) override {
        release(c);
        CFightClient* fc = CFightClient::sharedFightClient();
        if (r != fc->getRoom()) delete r;
        if (t != fc->getTable()) delete t;
    }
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
    void gameFinish(int) override {}
    void useProp(CClient* c, int) override { release(c); }
    void error(int, int) override {}
    void unSupportMessageType(int) override {}
    void onDisconnectServer(int, const char*) override {}
    void onConnectTimeout() override {}
    void kickByServer(CClient* c, int) override { release(c); }
    void onConnectServer() override {}

private:
    static void release(CClient* c) {
        if (c != CFightClient::sharedFightClient()->getClient()) delete c;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bamboo::setLogEnabled(false);
    static ReleasingListener listener;
    CFightClient* fc = CFightClient::sharedFightClient();
    fc->setListener(&listener);
    fc->setClient(new CClient("me", "fuzz", 0, 1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // The first byte decides whether the bytes also go through the whole dispatch.
    const bool dispatch = in.ConsumeBool();
    versus::FrameCodec reader;
    while (in.remaining_bytes() > 0) {
        const size_t n = in.ConsumeIntegralInRange<size_t>(1, 1024);
        // A copy of exactly the chunk, so any read past it is caught.
        std::vector<unsigned char> chunk = in.ConsumeBytes<unsigned char>(n);
        if (dispatch) {
            CFightClient::messageReceived(chunk.data(), static_cast<int>(chunk.size()));
            continue;
        }
        reader.feed(chunk.data(), chunk.size());
        std::string_view body;
        versus::FrameCodec::Status r;
        while ((r = reader.next(&body)) == versus::FrameCodec::Status::FRAME) {
            if (body.size() > versus::FrameCodec::MAX_FRAME) __builtin_trap();
            SM_MESSAGE m;
            (void)m.ParsePartialFromArray(body.data(), static_cast<int>(body.size()));
        }
        if (r == versus::FrameCodec::Status::BROKEN) {
            if (!reader.error()) __builtin_trap();
            reader.reset();
        }
    }
    // The next input starts a new stream.
    CFightClient* fc = CFightClient::sharedFightClient();
    fc->resetStream();
    fc->replaceRoom(nullptr);
    fc->replaceTable(nullptr);
    return 0;
}
