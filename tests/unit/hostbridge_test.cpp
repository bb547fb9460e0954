// The host bridge on the game side (share text cut, pay interface, no-host default) and the
// desktop host (analytics lines, clipboard, the store's grant/decline/ask answers).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "App/CAndGamePayInterface.h"
#include "App/CConstants.h"
#include "App/CHostBridge.h"
#include "App/CHostNatives.h"
#include "App/IHostCoinLayer.h"
#include "CommandLine.h"
#include "Data/CGameData.h"
#include "Data/CSetting.h"
#include "DesktopHost.h"
#include "Screens/CSaveNotice.h"
#include "StoreConfirmLayer.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/MenuItem.h"
#include "bamboo/core/Scene.h"
#include "bamboo/services/UserDefault.h"
#include "small_disk_fixture.h"

namespace {

// Here n counts copies, not bytes: repeat(kE3, 170) is 170 three-byte characters, 510 bytes. An n
// of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// True when every byte sequence in `s` is a whole UTF-8 character.
bool wholeUtf8(const std::string& s) {
    // Walks from lead byte to lead byte, so i stands at the start of a character on each pass.
    // Only the structure is checked: a lead byte followed by the right number of continuation
    // bytes. Overlong forms such as C0 80 pass.
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        // The high bits of the lead byte give the length: 0xE2 & 0xF0 is 0xE0, so the euro sign is
        // 3 bytes. A continuation byte such as 0x80 matches no row and gets 0.
        size_t len = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 0;
        // The length test comes before the inner loop so that s[i + k] stays inside the string. A
        // character cut short at the end, such as E2 82 alone (3 > 2), is refused here.
        if (!len || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// ---- share text cut ----

struct CutCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits or underscores, as googletest requires.
    const char* name;
    std::string text;
    // The expected length in bytes, not characters.
    size_t keptBytes;
};

class ShareCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(ShareCutTest, CutsAtMost511BytesOnACharacterBoundary) {
    const CutCase& c = GetParam();
    std::string cut = CHostBridge::cutShareText(c.text);
    EXPECT_EQ(cut.size(), c.keptBytes);
    // The cut must be a plain prefix of the input. The size check alone would let replaced or
    // reordered bytes through.
    EXPECT_EQ(cut, c.text.substr(0, cut.size()));
    EXPECT_TRUE(wholeUtf8(cut));
}

// Characters of two, three and four bytes, spelled out as bytes so that the arithmetic in the
// cases below can be followed.
const std::string kE2 = "\xC3\xA9";          // é
const std::string kE3 = "\xE2\x82\xAC";      // €
const std::string kE4 = "\xF0\x9F\x90\xBC";  // panda face

// Byte 511 is counted from zero, so it is the first byte that no longer fits. In twoTailAt511 the
// 256 characters fill 512 bytes and the last one starts at 510; its second byte is dropped, so the
// whole character goes and 510 remain. In twoLeadAt511 the extra "a" shifts that start to 511, so
// the cut falls between characters and all 511 bytes stay. In fourLastAt511 the last character
// starts at 508, which costs three more bytes.
INSTANTIATE_TEST_SUITE_P(Boundaries, ShareCutTest,
                         ::testing::Values(CutCase{"short", "I scored 1234 points!", 21},
                                           CutCase{"ascii511", repeat("a", 511), 511},
                                           CutCase{"ascii512", repeat("a", 512), 511},
                                           CutCase{"empty", "", 0},
                                           // 2-byte: byte 511 is a lead byte, or a second byte.
                                           CutCase{"twoLeadAt511", "a" + repeat(kE2, 256), 511},
                                           CutCase{"twoTailAt511", repeat(kE2, 256), 510},
                                           // 3-byte: byte 511 is the last, the middle, or the lead byte.
                                           CutCase{"threeLastAt511", "ab" + repeat(kE3, 171), 509},
                                           CutCase{"threeMiddleAt511", repeat(kE3, 171), 510},
                                           CutCase{"threeLeadAt511", "a" + repeat(kE3, 171), 511},
                                           CutCase{"three511Exactly", repeat(kE3, 170) + "a", 511},
                                           // 4-byte: each position of the sequence at byte 511.
                                           CutCase{"fourLeadAt511", "abc" + repeat(kE4, 128), 511},
                                           CutCase{"fourSecondAt511", "ab" + repeat(kE4, 128), 510},
                                           CutCase{"fourThirdAt511", "a" + repeat(kE4, 128), 509},
                                           CutCase{"fourLastAt511", repeat(kE4, 128), 508}),
                         [](const ::testing::TestParamInfo<CutCase>& info) {
                             // Without this function googletest would number the cases, and a
                             // failure would not say which byte position broke.
                             return std::string(info.param.name);
                         });

TEST(ShareCut, BytesThatAreNotUtf8AreCutWhereTheyStand) {
    // 0x80 is a continuation byte, so stepping back in search of a lead byte would find none in
    // the whole string. The cut must then stay at 511 instead of shrinking the text to nothing.
    std::string junk(600, '\x80');
    EXPECT_EQ(CHostBridge::cutShareText(junk).size(), 511u);
}

// ---- bridge and pay interface ----

// A host that has the methods it is told to have and records the calls.
class RecordingHost : public CHostBridge::Host {
public:
    // One flag drives both hasMethod and the result of the calls, so a host without methods also
    // refuses a call that reaches it.
    explicit RecordingHost(bool has) : m_has(has) {}
    bool hasMethod(CHostBridge::Method) override { return m_has; }
    bool umengEvent(const char* id) override { return note("umengEvent(" + std::string(id) + ")"); }
    bool shareToSns(const std::string& text) override { return note("shareToSns(" + text + ")"); }
    bool buy(int pack, int random) override {
        return note("buy(" + std::to_string(pack) + "," + std::to_string(random) + ")");
    }
    bool payForCoin(int index) override { return note("payForCoin(" + std::to_string(index) + ")"); }
    // Calls in the order they came, each written as name(arguments), so a test can compare the
    // whole history at once.
    std::vector<std::string> calls;

private:
    // A refused call leaves no trace in the list. An empty list from a host built with false
    // therefore does not prove by itself that the bridge held the call back.
    bool note(const std::string& call) {
        if (m_has) calls.push_back(call);
        return m_has;
    }
    bool m_has;
};

class BridgeTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The hosts in these tests are locals of the test body and are gone by the time TearDown
        // runs. The bridge must drop its pointer or a later test would call a dead object.
        CHostBridge::setHost(nullptr);
        bamboo::Director::destroyInstance();
    }
};

TEST_F(BridgeTest, WithoutAHostEveryCallIsSkipped) {
    // Runs over the enum's values from 0 up to METHOD_COUNT, so a method added before that marker
    // is covered without a change here.
    for (int m = 0; m < CHostBridge::METHOD_COUNT; ++m)
        EXPECT_FALSE(CHostBridge::hasMethod(static_cast<CHostBridge::Method>(m)));
    EXPECT_FALSE(CHostBridge::umengEvent(CConstants::UMENG_CLASSIC));
    EXPECT_FALSE(CHostBridge::shareToSns("hello"));
    EXPECT_FALSE(CHostBridge::buy(1, 2));
    EXPECT_FALSE(CHostBridge::payForCoin(3));
}

TEST_F(BridgeTest, HostGetsTheCallsWithTheShareTextCut) {
    RecordingHost host(true);
    CHostBridge::setHost(&host);
    // A null id is refused by the bridge even though this host has the method. It also never
    // reaches the host: the expected list below starts with the next call.
    EXPECT_FALSE(CHostBridge::umengEvent(nullptr));
    EXPECT_TRUE(CHostBridge::umengEvent(CConstants::UMENG_GETCOIN));
    // 200 characters are 600 bytes. Character 171 starts at byte 510 and would end at 512, so the
    // cut falls back to 510 bytes, which is 170 whole characters.
    EXPECT_TRUE(CHostBridge::shareToSns(repeat(kE3, 200)));
    EXPECT_TRUE(CHostBridge::buy(4, 999));
    std::vector<std::string> want = {"umengEvent(00006)", "shareToSns(" + repeat(kE3, 170) + ")",
                                     "buy(4,999)"};
    EXPECT_EQ(host.calls, want);
}

TEST_F(BridgeTest, CallThirdPayLogsWhetherTheHostCanPay) {
    struct Case {
        bool has;
        const char* line;
        size_t calls;
    } cases[] = {{true, "jni:showShare openLoginDialog open\n", 1},
                 {false, "jni:showShare openLoginDialog not exist\n", 0}};
    for (const Case& c : cases) {
        // Each host lives for one pass. The next pass puts its own in place before any call is
        // made, and TearDown clears the last one.
        RecordingHost host(c.has);
        CHostBridge::setHost(&host);
        ::testing::internal::CaptureStderr();
        CAndGamePayInterface::callThirdPay(5);
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        // Fatal on purpose: calls[0] below may be read only when the count is right.
        ASSERT_EQ(host.calls.size(), c.calls);
        if (c.calls) {
            EXPECT_EQ(host.calls[0], "payForCoin(5)");
        }
    }
}

// ---- desktop host ----

// Stands in for the five-pack coin layer, recording what the natives ask of it.
class TestCoinLayer : public bamboo::Layer, public IHostCoinLayer {
public:
    BAMBOO_CREATE_FUNC(TestCoinLayer)
    void showWaitLayer() override { calls += "show;"; }
    void hideWaitLayer() override { calls += "hide;"; }
    // The second argument is left out of the record, so these tests do not pin its value.
    void addCoin(int coins, int unused) override { calls += "add " + std::to_string(coins) + ";"; }
    // Each entry ends in a semicolon, so comparing one string checks which calls came, their order
    // and that there were no extra ones.
    std::string calls;
};

constexpr int64_t kFixedMs = 1704164645678;  // 2024-01-02T03:04:05.678Z

// Gives each test a data directory of its own, fresh singletons and a running scene on a headless
// backend. The host is not created here: a test picks the store's mode by calling host().
class DesktopHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/mossbell-host-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = std::string(tmpl) + "/";
        bamboo::FileUtils::getInstance()->setWritablePath(m_dir);
        bamboo::FileUtils::getInstance()->addSearchPath(MOSSBELL_RESOURCES_DIR);
        // The singletons are dropped after the writable path has changed, so their next use loads
        // from the new empty directory and not from values a former test left in memory.
        bamboo::UserDefault::destroyInstance();
        CSetting::purgeSharedSetting();
        CGameData::purgeSharedGameData();
        // The backend has the same size as the design resolution below, so one design unit is one
        // pixel.
        m_backend = std::make_unique<bamboo::HeadlessBackend>(640, 1136, true);
        bamboo::Director* d = bamboo::Director::getInstance();
        d->setBackend(m_backend.get());
        d->setDesignResolutionSize(640, 1136, bamboo::ResolutionPolicy::NO_BORDER);
        m_scene = bamboo::Scene::create();
        d->runWithScene(m_scene);
        d->step(1 / 60.f);
    }
    void TearDown() override {
        // Order matters in this teardown. The bridge lets go of the host before the host dies, and
        // the Director, with its scene and any question still in it, goes before the host and the
        // backend it was given as plain pointers.
        CHostBridge::setHost(nullptr);
        bamboo::Director::destroyInstance();
        m_host.reset();
        m_backend.reset();
        // Purged again so that the next test cannot inherit coins or settings held in memory.
        CGameData::purgeSharedGameData();
        CSetting::purgeSharedSetting();
        bamboo::UserDefault::destroyInstance();
        bamboo::FileUtils::getInstance()->setWritablePath("");
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    DesktopHost& host(DesktopStore::Mode mode) {
        // The clock is fixed, so timestamps can be compared exactly. Calling host() again in one
        // test destroys the former host during this assignment, and the bridge is pointed at the
        // new one right after, before it can be called.
        m_host = std::make_unique<DesktopHost>(mode, [] { return kFixedMs; });
        CHostBridge::setHost(m_host.get());
        return *m_host;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) bamboo::Director::getInstance()->step(1 / 60.f);
    }
    // Coins as a restart would find them on disk.
    int savedCoins() {
        // Dropping the object forces a read from disk, so coins that were added but never saved do
        // not count. Pointers from an earlier sharedGameData() call are stale after this.
        CGameData::purgeSharedGameData();
        return CGameData::sharedGameData()->getCoin();
    }
    // A tap on `item`, delivered over the next frames.
    void tap(bamboo::Node* item) {
        bamboo::Director* d = bamboo::Director::getInstance();
        // The item's position is relative to its parent, so it goes through the parent to world
        // space and then to the screen coordinates that input events carry.
        bamboo::Vec2 pixel = d->convertToUI(item->getParent()->convertToWorldSpace(item->getPosition()));
        // Press and release each get a frame of their own, so a tap takes two frames.
        for (auto type : {bamboo::InputEvent::TouchBegan, bamboo::InputEvent::TouchEnded}) {
            bamboo::InputEvent e;
            e.type = type;
            e.x = pixel.x;
            e.y = pixel.y;
            d->queueEvent(e);
            step();
        }
    }
    // Looks at the scene's direct children only, which is where the store puts its question.
    int questionsOnScreen() const {
        int n = 0;
        for (bamboo::Node* child : m_scene->getChildren())
            if (dynamic_cast<StoreConfirmLayer*>(child)) ++n;
        return n;
    }
    TestCoinLayer* addCoinLayer() {
        TestCoinLayer* layer = TestCoinLayer::create();
        // The tag is the only link between this layer and the host: the natives look for the coin
        // layer under it.
        m_scene->addChild(layer, 302, CHostNatives::COIN_LAYER_TAG);
        return layer;
    }

    std::string m_dir;
    std::unique_ptr<bamboo::HeadlessBackend> m_backend;
    std::unique_ptr<DesktopHost> m_host;
    // Belongs to the Director, which frees it in TearDown; not to be deleted here.
    bamboo::Scene* m_scene = nullptr;
};

TEST_F(DesktopHostTest, AnalyticsEventsAreAppendedAsJsonLines) {
    host(DesktopStore::Mode::DECLINE);
    EXPECT_TRUE(CHostBridge::umengEvent(CConstants::UMENG_CLASSIC));
    // Quotes in an id must be escaped, or the line would not parse as JSON below.
    EXPECT_TRUE(CHostBridge::umengEvent("with \"quotes\""));
    std::ifstream in(m_dir + DesktopHost::ANALYTICS_FILE);
    std::vector<Json::Value> lines;
    for (std::string line; std::getline(in, line);) {
        Json::Value v;
        std::istringstream ss(line);
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), ss, &v, nullptr)) << line;
        lines.push_back(v);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["id"].asString(), "00001");
    EXPECT_EQ(lines[1]["id"].asString(), "with \"quotes\"");
    for (const Json::Value& v : lines) {
        // Exactly two members, id and time: a field added to the log has to be added here too.
        EXPECT_EQ(v.size(), 2u);
        EXPECT_EQ(v["time"].asString(), "2024-01-02T03:04:05.678Z");
    }
}

// A FIFO or a symlink in the analytics file's place is refused at once: the game neither
// hangs on the open nor appends through the link.
TEST_F(DesktopHostTest, AnalyticsRefusesAFifoOrASymlinkWithoutWaiting) {
    host(DesktopStore::Mode::DECLINE);
    const std::string path = m_dir + DesktopHost::ANALYTICS_FILE;
    // No one reads this FIFO yet, so a blocking open for writing would hang the test here. The
    // call still returns true: a lost analytics line is not reported to the game.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    EXPECT_TRUE(CHostBridge::umengEvent(CConstants::UMENG_CLASSIC));
    // With a reader on the FIFO the open would succeed: it is refused as not a regular file.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(CHostBridge::umengEvent(CConstants::UMENG_CLASSIC));
    char buf[16];
    // With no writer left, read gives 0, or -1 on an error. A positive count would mean that the
    // event had been written into the FIFO.
    EXPECT_LE(::read(reader, buf, sizeof buf), 0);
    ::close(reader);
    // Frees the name, since symlink fails when its path already exists.
    std::remove(path.c_str());

    const std::string elsewhere = m_dir + "elsewhere";
    // The link points at a file that does not exist. An open that followed it with permission to
    // create would make that file, so its absence below shows that the link was not followed.
    ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
    EXPECT_TRUE(CHostBridge::umengEvent(CConstants::UMENG_CLASSIC));
    EXPECT_FALSE(std::ifstream(elsewhere).good());
}

TEST(DesktopHostTime, FormatsUtcWithMilliseconds) {
    EXPECT_EQ(DesktopHost::formatTime(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(DesktopHost::formatTime(kFixedMs), "2024-01-02T03:04:05.678Z");
    // Times before 1970 must round down: -1 ms is second -1 plus 999 ms. Division that rounds
    // towards zero would give second 0 and a negative remainder.
    EXPECT_EQ(DesktopHost::formatTime(-1), "1969-12-31T23:59:59.999Z");
}

TEST_F(DesktopHostTest, ShareGoesToTheClipboard) {
    host(DesktopStore::Mode::DECLINE);
    // 800 bytes. Character 128 covers bytes 508 to 511 and does not fit, so 127 characters, 508
    // bytes, reach the clipboard.
    std::string longText = repeat(kE4, 200);
    EXPECT_TRUE(CHostBridge::shareToSns(longText));
    step();
    EXPECT_EQ(m_backend->getClipboardText(), repeat(kE4, 127));
}

TEST(StoreFlag, TakesAskGrantOrDecline) {
    struct Case {
        std::vector<const char*> argv;
        bool ok;
        // Compared only when the parse succeeds; for the refused command lines it has no effect.
        const char* store;
    } cases[] = {{{"mossbell"}, true, ""},
                 {{"mossbell", "--store", "grant"}, true, "grant"},
                 {{"mossbell", "--store=decline"}, true, "decline"},
                 {{"mossbell", "--store", "ask"}, true, "ask"},
                 {{"mossbell", "--store", "free"}, false, ""},
                 {{"mossbell", "--store"}, false, ""}};
    for (const Case& c : cases) {
        CommandLine cl;
        std::string error;
        bool ok = cl.parse(static_cast<int>(c.argv.size()), c.argv.data(), &error);
        EXPECT_EQ(ok, c.ok) << c.argv.back() << ": " << error;
        if (ok) {
            EXPECT_EQ(cl.store, c.store);
            DesktopStore::Mode mode = DesktopStore::Mode::GRANT;
            // Ties the two parsers together: a store value that the command line accepts must also
            // be a mode the store knows, while the empty value left when the flag is absent must
            // not be one.
            EXPECT_EQ(DesktopStore::parseMode(cl.store, &mode), !cl.store.empty());
        } else {
            // The message must name the flag, so the player can tell which argument was wrong.
            EXPECT_NE(error.find("--store"), std::string::npos) << error;
        }
    }
}

struct StoreCase {
    const char* name;
    DesktopStore::Mode mode;
    int pack;
    int coinsAdded;
};

class StoreAnswerTest : public DesktopHostTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreAnswerTest, ShopPurchaseCreditsOnlyWhenGranted) {
    const StoreCase& c = GetParam();
    host(c.mode);
    // Read before the purchase, so the check is on the difference and not on the starting balance.
    int before = CGameData::sharedGameData()->getCoin();
    CAndGamePayInterface::callThirdPay(c.pack);
    step(3);
    // savedCoins() reads the disk again, so a purchase that was credited but not saved fails here.
    EXPECT_EQ(savedCoins(), before + c.coinsAdded);
    EXPECT_EQ(m_host->store().getPendingConfirmation(), nullptr);
}

// Packs 9 and -1 lie just outside 0 to 8. Even a store that grants everything must add nothing for
// them.
INSTANTIATE_TEST_SUITE_P(Modes, StoreAnswerTest,
                         ::testing::Values(StoreCase{"grantPack3", DesktopStore::Mode::GRANT, 3, 500},
                                           StoreCase{"grantPack8", DesktopStore::Mode::GRANT, 8, 6666},
                                           StoreCase{"grantPack0", DesktopStore::Mode::GRANT, 0, 188},
                                           StoreCase{"declinePack3", DesktopStore::Mode::DECLINE, 3, 0},
                                           StoreCase{"grantUnknownPack", DesktopStore::Mode::GRANT, 9, 0},
                                           StoreCase{"grantNegativePack", DesktopStore::Mode::GRANT, -1, 0}),
                         [](const ::testing::TestParamInfo<StoreCase>& info) {
                             return std::string(info.param.name);
                         });

// On a read-only data directory the purchase already granted is kept in memory and told to the
// player; no new purchase is taken until a write lands, and the first one that lands keeps all.
TEST_F(DesktopHostTest, NoPurchaseIsTakenWhileTheRecordCannotBeWritten) {
    SmallDisk disk;
    // The test is skipped where the small disk cannot be mounted.
    MOSSBELL_MOUNT_OR_SKIP(disk, 256 * 1024);
    bamboo::FileUtils::getInstance()->setWritablePath(disk.dir());
    // The game data must be loaded again after the path changes, so that it belongs to the small
    // disk.
    CGameData::purgeSharedGameData();
    CSaveNotice::install();
    host(DesktopStore::Mode::GRANT);
    CGameData* gd = CGameData::sharedGameData();
    gd->addCoin(10);
    // Puts 10 coins on disk while writing still works. The later totals build on them.
    ASSERT_TRUE(gd->save());

    ASSERT_TRUE(disk.setReadOnly(true));
    CAndGamePayInterface::callThirdPay(3);
    step(3);
    EXPECT_EQ(gd->getCoin(), 510);  // charged, so kept and retried
    ASSERT_NE(CSaveNotice::current(), nullptr);
    EXPECT_NE(CSaveNotice::current()->getTextLabel()->getString().find("read-only"), std::string::npos);
    // Closing the first notice matters: the check further down must find a new one, raised by the
    // refused purchases.
    CSaveNotice::current()->okCallback(nullptr);
    EXPECT_EQ(CSaveNotice::current(), nullptr);

    TestCoinLayer* layer = addCoinLayer();
    CAndGamePayInterface::callThirdPay(8);
    // True means only that the host took the call. The purchase itself is turned away, as the
    // unchanged 510 coins and the empty call list show.
    EXPECT_TRUE(CHostBridge::buy(2, 77));
    step(3);
    EXPECT_EQ(gd->getCoin(), 510);
    EXPECT_EQ(layer->calls, "");  // the five-pack store did not even start waiting
    ASSERT_NE(CSaveNotice::current(), nullptr);
    EXPECT_EQ(CSaveNotice::current()->getTextLabel()->getString(), CSaveNotice::storeClosedText(EROFS));

    ASSERT_TRUE(disk.setReadOnly(false));
    // The first purchase after the disk is writable again. The total of 620 is the 10 saved coins,
    // the 500 held in memory and 110 for this pack; the refused pack 8 has left nothing behind.
    CAndGamePayInterface::callThirdPay(1);
    step(3);
    EXPECT_EQ(gd->getSaveError(), 0);
    // Must come after the last use of gd, because savedCoins() destroys that object.
    EXPECT_EQ(savedCoins(), 620);
    // The disk is a local and disappears when this body ends, before TearDown. The handler, the
    // game data and the writable path are therefore moved off it first.
    CGameData::setSaveFailureHandler(nullptr);
    CGameData::purgeSharedGameData();
    bamboo::FileUtils::getInstance()->setWritablePath(m_dir);
}

TEST_F(DesktopHostTest, FivePackPurchaseWaitsCreditsAndStopsWaiting) {
    struct Case {
        DesktopStore::Mode mode;
        const char* calls;
    } cases[] = {{DesktopStore::Mode::GRANT, "show;add 2000;hide;"},
                 {DesktopStore::Mode::DECLINE, "show;hide;"}};
    // Both answers must end in hide, or the player would be left behind the waiting layer. A
    // granted purchase is credited before the hide.
    for (const Case& c : cases) {
        host(c.mode);
        TestCoinLayer* layer = addCoinLayer();
        EXPECT_TRUE(CHostBridge::buy(2, 77));
        step(3);
        EXPECT_EQ(layer->calls, c.calls);
        // The next pass adds another layer under the same tag, so this one has to leave the scene
        // first.
        layer->removeFromParent();
    }
}

TEST_F(DesktopHostTest, AskedPlayerConfirmsOrCancels) {
    struct Case {
        const char* name;
        bool ok;  // else cancel
        int added;
    } cases[] = {{"ok", true, 500}, {"cancel", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host(DesktopStore::Mode::ASK);
        // Taken anew on each pass, since the first case leaves its 500 coins in the record.
        int before = savedCoins();
        CAndGamePayInterface::callThirdPay(3);
        step();
        StoreConfirmLayer* ask = m_host->store().getPendingConfirmation();
        // Fatal, because the lines below use the pointer. It is good only until the question is
        // answered, so the tap is its last use.
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->getParent(), m_scene);
        EXPECT_NE(ask->getQuestion().find("no real money"), std::string::npos);
        EXPECT_NE(ask->getQuestion().find("500 coins"), std::string::npos);
        step(2);
        EXPECT_EQ(savedCoins(), before) << "nothing is credited before the answer";
        tap(c.ok ? ask->getOkItem() : ask->getCancelItem());
        step(2);
        EXPECT_EQ(savedCoins(), before + c.added);
        EXPECT_EQ(m_host->store().getPendingConfirmation(), nullptr);
        // A null pending pointer does not show that the layer is gone, so the scene itself is
        // searched for a leftover question.
        EXPECT_EQ(questionsOnScreen(), 0);
    }
}

TEST_F(DesktopHostTest, BackKeyCancelsAndASecondPurchaseWaitsItsTurn) {
    host(DesktopStore::Mode::ASK);
    TestCoinLayer* layer = addCoinLayer();
    CHostBridge::buy(0, 1);
    step(2);
    StoreConfirmLayer* first = m_host->store().getPendingConfirmation();
    ASSERT_NE(first, nullptr);
    // While the player is asked, another purchase is turned away untouched.
    CHostBridge::buy(1, 2);
    step(2);
    EXPECT_EQ(m_host->store().getPendingConfirmation(), first);
    // A single show: the second purchase did not start waiting. A second one would appear here as
    // "show;show;".
    EXPECT_EQ(layer->calls, "show;");

    bamboo::InputEvent back;
    back.type = bamboo::InputEvent::KeyBack;
    bamboo::Director::getInstance()->queueEvent(back);
    step(3);
    EXPECT_EQ(layer->calls, "show;hide;");
    // No new question follows the cancelled one, so the second purchase was dropped and not
    // queued.
    EXPECT_EQ(m_host->store().getPendingConfirmation(), nullptr);
}

TEST_F(DesktopHostTest, TouchesBelowTheQuestionAreSwallowed) {
    host(DesktopStore::Mode::ASK);
    struct Counter : bamboo::Layer {
        BAMBOO_CREATE_FUNC(Counter)
        bool onTouchBegan(bamboo::Touch*, bamboo::Event*) override {
            // Counts a touch wherever it lands, without testing its position, so a count of zero
            // means that the touch never got this far.
            ++touches;
            return true;
        }
        int touches = 0;
    };
    Counter* below = Counter::create();
    below->setTouchEnabled(true);
    m_scene->addChild(below, 301);
    CAndGamePayInterface::callThirdPay(1);
    step(2);
    // Without this check the test could blame the question for a touch that arrived before it was
    // on screen.
    ASSERT_NE(m_host->store().getPendingConfirmation(), nullptr);
    bamboo::InputEvent e;
    e.type = bamboo::InputEvent::TouchBegan;
    e.x = 20;
    e.y = 20;
    bamboo::Director::getInstance()->queueEvent(e);
    step();
    EXPECT_EQ(below->touches, 0);
}

}  // namespace
