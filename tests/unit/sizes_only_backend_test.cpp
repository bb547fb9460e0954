// The sizes-only backend (the practice rival's board): no picture is ever decoded, every texture
// and label keeps the size it has with real pictures, and a classic game started the way the
// practice board starts one plays frame by frame exactly as on the full headless backend: the
// same board, score and scene graph (every node's place, size, scale and visibility).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "App/CConstants.h"
#include "App/CHostBridge.h"
#include "Board/CAutoPlayer.h"
#include "Board/CBoardSummary.h"
#include "Board/CClearPop.h"
#include "DesktopHost.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/backend/headless/RecordingAudioDevice.h"
#include "bamboo/backend/headless/SizesOnlyBackend.h"
#include "bamboo/backend/sdl/SdlFontRasterizer.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Node.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/Texture2D.h"
#include "bamboo/core/TextureCache.h"
#include "game_fixture.h"

namespace {

// Counts what reaches the decoder; the texture cache must not call it at all.
class CountingSizesOnlyBackend : public bamboo::SizesOnlyBackend {
public:
    // The count lives with the caller because play() takes the backend over and destroys it before
    // returning; a counter kept inside would be gone by the time the test reads it.
    explicit CountingSizesOnlyBackend(int* decodes) : SizesOnlyBackend(640, 1136), m_decodes(decodes) {
        setFontRasterizer(bamboo::createSdlFontRasterizer(false));
    }
    // Counts first, then forwards to the base class, so a counted call gives the same result as an
    // uncounted one.
    bool decodeImage(const std::vector<uint8_t>& bytes, bamboo::Image& out) override {
        ++*m_decodes;
        return SizesOnlyBackend::decodeImage(bytes, out);
    }

private:
    int* m_decodes;
};

// One frame as the rules and the scene graph have it.
struct Frame {
    std::string board;
    // Stays -1 when the summary has no score, which keeps such a frame distinct from one with a
    // real score of 0.
    int score = -1;
    std::string graph;
};

// Writes the tree depth first, each node before its children. The bracket opened here is closed
// only after the last child, so nesting is part of the text: "(a(b)(c))" and "(a(b(c)))" differ
// even with the same three nodes. Numbers are rounded to two or three decimals, so smaller
// differences do not normally show.
void describe(const bamboo::Node* node, std::ostringstream& out) {
    char line[256];
    std::snprintf(line, sizeof line, "(%.3f,%.3f %.3fx%.3f s%.3f,%.3f r%.2f z%d v%d", node->getPosition().x,
                  node->getPosition().y, node->getContentSize().width, node->getContentSize().height,
                  node->getScaleX(), node->getScaleY(), node->getRotation(), node->getLocalZOrder(),
                  node->isVisible() ? 1 : 0);
    out << line;
    // Sprites also record the part of the texture they show, so two sprites of equal size and
    // place but with different picture rectangles still compare as different.
    if (auto* sprite = dynamic_cast<const bamboo::Sprite*>(node)) {
        const bamboo::Rect& r = sprite->getTextureRect();
        std::snprintf(line, sizeof line, " t%.2f,%.2f,%.2f,%.2f", r.origin.x, r.origin.y, r.size.width,
                      r.size.height);
        out << line;
    }
    // Children are written in the order the node keeps them, so a changed sibling order shows as a
    // difference too.
    for (const bamboo::Node* child : node->getChildren()) describe(child, out);
    out << ")";
}

Frame capture() {
    Frame f;
    Json::Value summary;
    CBoardSummary::addMembers(summary);
    if (summary.isMember("score")) f.score = summary["score"].asInt();
    // Each row ends in a slash, so rows "01" and "23" give "01/23/". A summary without a board
    // leaves the string empty.
    for (const auto& row : summary["board"]) f.board += row.asString() + "/";
    std::ostringstream graph;
    if (bamboo::Scene* scene = bamboo::Director::getInstance()->getRunningScene()) describe(scene, graph);
    f.graph = graph.str();
    return f;
}

class SizesOnly : public game_test::GameTest {
protected:
    void SetUp() override {
        openDataDir();
        // A failed ASSERT inside openDataDir() only leaves that helper, so SetUp has to check for
        // it and stop by itself.
        if (HasFatalFailure()) return;
        useSearchPaths({game_test::resources()});
    }
    void TearDown() override {
        endGame();
        GameTest::TearDown();
    }

    // A classic game started as the practice board starts one, on `backend`, with lrand48 and
    // the built-in player seeded alike; `frames` frames of it.
    std::vector<Frame> play(std::unique_ptr<bamboo::Backend> backend, int frames) {
        resetGameState();
        // Both caches outlive a single game. Emptying them makes this run load its sheets through
        // the backend set below instead of finding those of an earlier run.
        bamboo::TextureCache::getInstance()->removeAllTextures();
        bamboo::SpriteFrameCache::getInstance()->removeSpriteFrames();
        ::srand48(20270104);
        // The clear effect's scatter has a generator of its own, kept for the process.
        CClearPop::seedScatter(20270104);
        m_backend = std::move(backend);
        bamboo::Director* director = bamboo::Director::getInstance();
        // The director and the host bridge get plain pointers. The members keep the objects alive
        // until endGame() has detached both.
        director->setBackend(m_backend.get());
        m_host = std::make_unique<DesktopHost>(DesktopStore::Mode::DECLINE);
        CHostBridge::setHost(m_host.get());
        m_app = std::make_unique<AppDelegate>();
        m_app->setFirstSceneName("game");
        // The mode is a static that keeps its value between games, so it is set here rather than
        // taken as another test left it.
        CConstants::MODE = 0;
        std::vector<Frame> out;
        // ASSERT macros need a function returning void, so the failure is added by hand. The empty
        // result then fails the callers' size check, and TearDown does the cleaning up.
        if (!m_app->applicationDidFinishLaunching()) {
            ADD_FAILURE() << "the game did not start on " << m_backend->name();
            return out;
        }
        CAutoPlayer player(CAutoPlayer::DEFAULT_MOVE_INTERVAL, 7);
        player.attach();
        // If the director ends early, the result holds fewer than the requested frames.
        for (int i = 0; i < frames && !director->hasEnded(); ++i) {
            // A fixed time step, not the clock, drives the game, so frame i is the same moment of
            // play in both runs.
            director->step(game_test::DT);
            out.push_back(capture());
        }
        // The player is detached while the director still exists; endGame() destroys it next.
        player.detach();
        endGame();
        return out;
    }

    // Runs at the end of play() and again from TearDown, so it must cope with nothing being left:
    // the director is destroyed only if alive, and resetting an empty pointer does nothing. The
    // director goes first and the backend it points to goes last; the bridge lets go of the host
    // before the host is freed.
    void endGame() {
        if (bamboo::Director::getInstanceIfAlive()) bamboo::Director::destroyInstance();
        CHostBridge::setHost(nullptr);
        m_host.reset();
        m_app.reset();
        m_backend.reset();
    }

    std::unique_ptr<bamboo::Backend> m_backend;
    std::unique_ptr<DesktopHost> m_host;
    std::unique_ptr<AppDelegate> m_app;
};

TEST_F(SizesOnly, TexturesKeepTheirSizesAndNothingIsDecoded) {
    // A game started and played a while: all its sheets and labels are loaded.
    int decodes = 0;
    // The frames are thrown away here; only the counter matters.
    play(std::make_unique<CountingSizesOnlyBackend>(&decodes), 120);
    EXPECT_EQ(decodes, 0);
    // The same sheets again, now kept, to look at.
    CountingSizesOnlyBackend backend(&decodes);
    bamboo::Director::getInstance()->setBackend(&backend);
    auto* cache = bamboo::TextureCache::getInstance();
    const std::vector<std::string> files = {"common.png", "common2.png", "common3.png"};
    std::vector<bamboo::Texture2D*> lean = cache->addImages(files);
    std::vector<std::pair<int, int>> sizes;
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_NE(lean[i], nullptr) << files[i];
        // A texture of this backend has handle 0 and still reports its pixel size.
        EXPECT_EQ(lean[i]->getHandle(), 0u) << files[i];
        sizes.emplace_back(lean[i]->getPixelsWide(), lean[i]->getPixelsHigh());
    }
    bamboo::Texture2D* half = cache->addImage("common.png", 2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(decodes, 0);
    cache->removeAllTextures();

    // The full headless backend decodes them: the sizes must be the decoded pictures' sizes.
    bamboo::HeadlessBackend full(640, 1136, false);
    bamboo::Director::getInstance()->setBackend(&full);
    // The cache was emptied before the switch of backend, so these files are loaded again rather
    // than returned from it.
    std::vector<bamboo::Texture2D*> decoded = cache->addImages(files);
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_NE(decoded[i], nullptr) << files[i];
        EXPECT_EQ(decoded[i]->getPixelsWide(), sizes[i].first) << files[i];
        EXPECT_EQ(decoded[i]->getPixelsHigh(), sizes[i].second) << files[i];
    }
    bamboo::Texture2D* decodedHalf = cache->addImage("common.png", 2);
    ASSERT_NE(decodedHalf, nullptr);
    EXPECT_EQ(half->getPixelsWide(), decodedHalf->getPixelsWide());
    EXPECT_EQ(half->getPixelsHigh(), decodedHalf->getPixelsHigh());
    EXPECT_EQ(half->getContentSize(), decodedHalf->getContentSize());
    cache->removeAllTextures();
    // Both backends are locals, so the director must go before they leave scope.
    bamboo::Director::destroyInstance();
}

TEST_F(SizesOnly, LabelsAreMeasuredAsWhenRasterised) {
    struct Case {
        const char* text;
        float size;
        float boxWidth;
    };
    // Besides plain lines, the cases take in an empty text, a box 120 wide for six words, explicit
    // line breaks and characters of several bytes.
    const Case cases[] = {
        {"0", 30, 0},
        {"12345678", 40, 0},
        {"Level 12", 26, 0},
        {"", 20, 0},
        {"one two three four five six", 24, 120},
        {"a\nbb\nccc", 22, 0},
        {"熊猫 panda", 28, 0},
    };
    std::vector<std::vector<std::string>> measured;
    // Owns the backend for one round: the director is destroyed before the backend is freed on
    // return. Results are appended, so the order of the calls decides that measured[0] is the full
    // backend and measured[1] the sizes-only one.
    auto measure = [&](std::unique_ptr<bamboo::Backend> backend) {
        bamboo::Director* director = bamboo::Director::getInstance();
        director->setBackend(backend.get());
        std::vector<std::string> out;
        for (const Case& c : cases) {
            bamboo::LabelTTF* label = bamboo::LabelTTF::create(
                c.text, "DroidSans", c.size, bamboo::Size(c.boxWidth, 0), bamboo::TextHAlignment::CENTER);
            ASSERT_NE(label, nullptr);
            char line[128];
            std::snprintf(line, sizeof line, "%.3fx%.3f lines %d rect %.3fx%.3f",
                          label->getContentSize().width, label->getContentSize().height,
                          label->getLineCount(), label->getTextureRect().size.width,
                          label->getTextureRect().size.height);
            out.push_back(line);
        }
        director->setBackend(nullptr);
        bamboo::Director::destroyInstance();
        measured.push_back(out);
    };
    auto full = std::make_unique<bamboo::HeadlessBackend>(640, 1136, false);
    full->setFontRasterizer(bamboo::createSdlFontRasterizer());
    measure(std::move(full));
    measure(bamboo::createSizesOnlyBackend());
    // An ASSERT failing inside the lambda leaves only the lambda, before its results are stored.
    // This check stops the test then, before the loop indexes a missing entry.
    ASSERT_EQ(measured.size(), 2u);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(measured[1][i], measured[0][i]) << cases[i].text;
}

TEST_F(SizesOnly, PlaysTheSameGameAsTheFullHeadlessBackend) {
    // Long enough for rows to rise, groups to clear and the level to change.
    const int frames = 60 * 60;
    auto full = std::make_unique<bamboo::HeadlessBackend>(640, 1136, false);
    full->setAudioDevice(bamboo::createRecordingAudioDevice());
    full->setFontRasterizer(bamboo::createSdlFontRasterizer());
    // The games run one after the other, not side by side, because the director, the caches and
    // the random generator are shared by the whole process.
    std::vector<Frame> expected = play(std::move(full), frames);
    std::vector<Frame> lean = play(bamboo::createSizesOnlyBackend(), frames);
    // Exact sizes are required since play() may stop early or return nothing; back() and the
    // indexing below rely on them.
    ASSERT_EQ(expected.size(), static_cast<size_t>(frames));
    ASSERT_EQ(lean.size(), expected.size());
    EXPECT_GT(expected.back().score, 0) << "the player scored nothing: the comparison shows little";
    for (size_t i = 0; i < expected.size(); ++i) {
        // The first differing frame ends the test, as later ones would mostly repeat its
        // consequences. Score and board come before the graph, so a difference in the rules is
        // reported as such.
        ASSERT_EQ(lean[i].score, expected[i].score) << "frame " << i;
        ASSERT_EQ(lean[i].board, expected[i].board) << "frame " << i;
        if (lean[i].graph != expected[i].graph) {
            // Where the two scene graphs part, not all of both.
            size_t at = 0;
            while (at < lean[i].graph.size() && lean[i].graph[at] == expected[i].graph[at]) ++at;
            // Shows up to 200 characters before the split: at 1000 it starts from 800, at 50 from
            // 0, since the unsigned subtraction would otherwise wrap. If one text is the beginning
            // of the other, the split is at the shorter one's end and its remainder prints as
            // empty.
            const size_t from = at > 200 ? at - 200 : 0;
            FAIL() << "frame " << i << ": the scene graphs differ after\n"
                   << expected[i].graph.substr(from, at - from)
                   << "\nfull: " << expected[i].graph.substr(at, 200)
                   << "\nsizes only: " << lean[i].graph.substr(at, 200);
        }
    }
}

}  // namespace
