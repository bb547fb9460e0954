// The replay encoding: what is written reads back the same, and the reader refuses whatever no
// game of these rules could have recorded, counts first, before it inflates anything.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "Replay/CReplay.h"

namespace {

// Builds replays, encodes them and checks what decode accepts. sampleReplay gives a valid replay
// that most tests start from: one encodes it and compares the result field by field, others change
// its fields or overwrite bytes of its encoding. withBody goes further and puts a handmade body
// under the sample's header. A refusal counts only if decode fails and its message contains the
// expected words, so each case must break one rule and reach the check meant for it.
CReplay sampleReplay() {
    CReplay r;
    r.start.frameWidth = 640;
    r.start.frameHeight = 1136;
    r.start.cells[62].type = 3;
    r.start.cells[62].variant = 2;
    r.start.cells[61].type = 0;
    r.start.nextRow[4].type = 6;
    r.start.buildRand48[1] = 0x9876;
    r.start.rand48[0] = 0x330e;
    r.start.rand48[1] = 0xabcd;
    r.start.rand48[2] = 0x1234;
    r.start.score = 4200;
    r.start.level = 1;
    r.start.cleared = 21;
    r.start.playTime = 12.5f;
    r.start.props[0] = 2;
    r.start.props[3] = 1;
    // One slow frame in the middle splits the steady times into three runs: 300 frames, 1 frame
    // and 299 frames. The total of 600 has to agree with end.frames below.
    for (int i = 0; i < 600; ++i) r.frameTimes.push_back(i == 300 ? 1 / 30.f : 1 / 60.f);
    auto input = [&r](uint32_t frame, CReplay::InputKind kind, int id, float x, float y) {
        CReplay::Input in;
        in.frame = frame;
        in.kind = kind;
        in.id = id;
        in.x = x;
        in.y = y;
        r.inputs.push_back(in);
    };
    // Inputs are added in frame order, and several may share a frame. Positions are compared after
    // the round trip, so they have to be values the encoding keeps exactly.
    input(0, CReplay::TOUCH_BEGAN, 0, 130.5f, 201.25f);
    input(0, CReplay::TOUCH_MOVED, 0, 131.5f, 260.f);
    input(5, CReplay::TOUCH_ENDED, 0, 131.5f, 260.f);
    input(40, CReplay::PROP, 3, 0, 0);
    input(41, CReplay::PAUSE, 0, 0, 0);
    input(41, CReplay::RESUME, 0, 0, 0);
    input(90, CReplay::BACKGROUND, 0, 0, 0);
    input(90, CReplay::FOREGROUND, 0, 0, 0);
    // Frame 599 is the last of the 600, counted from 0, and the position lies outside the 640 x
    // 1136 frame, so this also shows that off-screen touches are accepted.
    input(599, CReplay::TOUCH_CANCELLED, 7, -3.f, 1200.f);
    r.end.kind = CReplay::END_GAME_OVER;
    r.end.score = 9800;
    r.end.level = 2;
    r.end.frames = 600;
    // An arbitrary value, not a hash of any board here: decode hands it back without comparing it
    // with the cells.
    r.end.boardHash = 0x0123456789abcdefull;
    return r;
}

void expectSame(const CReplay& a, const CReplay& b) {
    EXPECT_EQ(a.start.frameWidth, b.start.frameWidth);
    EXPECT_EQ(a.start.frameHeight, b.start.frameHeight);
    for (int i = 0; i < CReplay::CELLS; ++i)
        EXPECT_TRUE(a.start.cells[i] == b.start.cells[i]) << "cell " << i;
    for (int i = 0; i < CReplay::COLUMNS; ++i) EXPECT_TRUE(a.start.nextRow[i] == b.start.nextRow[i]);
    // Compares the contents: EXPECT_EQ on two arrays would compare their addresses.
    EXPECT_EQ(0, std::memcmp(a.start.rand48, b.start.rand48, sizeof a.start.rand48));
    EXPECT_EQ(0, std::memcmp(a.start.buildRand48, b.start.buildRand48, sizeof a.start.buildRand48));
    EXPECT_EQ(a.start.score, b.start.score);
    EXPECT_EQ(a.start.level, b.start.level);
    EXPECT_EQ(a.start.cleared, b.start.cleared);
    EXPECT_EQ(a.start.playTime, b.start.playTime);
    for (int i = 0; i < CReplay::PROPS; ++i) EXPECT_EQ(a.start.props[i], b.start.props[i]);
    // Exact equality of floats is intended, as a frame time has to come back unchanged.
    EXPECT_EQ(a.frameTimes, b.frameTimes);
    EXPECT_EQ(a.inputs, b.inputs);
    EXPECT_EQ(a.end.kind, b.end.kind);
    EXPECT_EQ(a.end.score, b.end.score);
    EXPECT_EQ(a.end.level, b.end.level);
    EXPECT_EQ(a.end.frames, b.end.frames);
    EXPECT_EQ(a.end.boardHash, b.end.boardHash);
}

// Header fields, little-endian, at their offsets.
constexpr size_t AT_RULES = 6, AT_FRAMES = 10, AT_INPUTS = 14, AT_BODY = 18, AT_KIND = 22, AT_SCORE = 23;
// The score's four bytes end at 23 + 4 = 27, where the compressed body begins.
constexpr size_t HEADER = 27;

// Overwrites four bytes in place, lowest first, so at + 4 must not pass the end of the string. 599
// (0x257) becomes 57 02 00 00.
void put32(std::string* bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// A replay whose body is `body`, under a header that claims the given counts.
std::string withBody(const std::string& body, uint32_t frames, uint32_t inputs) {
    // The sample's encoding is cut back to its header, so the rules version, the end kind and the
    // score of 9800 stay valid, and only the two counts and the body size are replaced.
    std::string bytes = sampleReplay().encode();
    bytes.resize(HEADER);
    put32(&bytes, AT_FRAMES, frames);
    put32(&bytes, AT_INPUTS, inputs);
    // The header holds the size of the body before compression.
    put32(&bytes, AT_BODY, static_cast<uint32_t>(body.size()));
    uLongf n = compressBound(body.size());
    std::string packed(n, '\0');
    // n goes in as the room available and comes out as the length used. Without the resize after
    // it, the spare zeros would count as bytes past the end and every case would be refused.
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &n, reinterpret_cast<const Bytef*>(body.data()),
              body.size(), 9);
    packed.resize(n);
    return bytes + packed;
}

TEST(ReplayFormat, ReadsBackWhatItWrites) {
    const CReplay original = sampleReplay();
    const std::string bytes = original.encode();
    ASSERT_FALSE(bytes.empty());
    CReplay back;
    std::string error;
    ASSERT_TRUE(back.decode(bytes, &error)) << error;
    expectSame(original, back);
    uint32_t rules = 0;
    int32_t score = 0;
    ASSERT_TRUE(CReplay::peekHeader(bytes, &rules, &score));
    EXPECT_EQ(rules, CReplay::RULES_VERSION);
    EXPECT_EQ(score, 9800);
}

// Stored as plain floats, 36000 times would take 144000 bytes, so the bound holds only if equal
// times are packed together. The inputs are cleared to leave them out of the size.
TEST(ReplayFormat, SteadyFrameTimesCostAlmostNothing) {
    CReplay r = sampleReplay();
    r.inputs.clear();
    r.frameTimes.assign(36000, 1 / 60.f);
    r.end.frames = 36000;
    EXPECT_LT(r.encode().size(), 200u);
}

// The changes add up, and each hash is compared with the one just before it. Type 0 is a real
// piece, so setting it in the waiting row has to change the hash.
TEST(ReplayFormat, HashSeesEveryCellAndTheWaitingRow) {
    CReplay::Cell cells[CReplay::CELLS], next[CReplay::COLUMNS];
    const uint64_t empty = CReplay::hashBoard(cells, next);
    cells[40].type = 2;
    const uint64_t one = CReplay::hashBoard(cells, next);
    cells[40].variant = 1;
    const uint64_t locked = CReplay::hashBoard(cells, next);
    next[0].type = 0;
    const uint64_t waiting = CReplay::hashBoard(cells, next);
    EXPECT_NE(empty, one);
    EXPECT_NE(one, locked);
    EXPECT_NE(locked, waiting);
}

TEST(ReplayFormat, RefusesWhatNoGameCouldRecord) {
    const std::string good = sampleReplay().encode();
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // a part of the message
    };
    // Changes one header field of a copy and leaves the rest, the compressed body included, as the
    // sample wrote it.
    auto edited = [&good](size_t at, uint32_t v) {
        std::string b = good;
        put32(&b, at, v);
        return b;
    };
    std::string otherRules = edited(AT_RULES, CReplay::RULES_VERSION + 1);
    std::string badKind = good;
    // The kind is a single byte; put32 here would also overwrite the first three bytes of the
    // score.
    badKind[AT_KIND] = 9;
    std::string flipped = good;
    // The body is a zlib stream, which ends in a four-byte checksum. This byte lies inside it, so
    // the data no longer match their checksum.
    flipped[good.size() - 3] ^= 0x5a;
    const Case cases[] = {
        {"empty", std::string(), "not a replay"},
        {"another file", std::string("\x89PNG\r\n\x1a\n0000000000000000000000000", 33), "not a replay"},
        {"other rules", otherRules, "another version of the rules"},
        {"too many frames", edited(AT_FRAMES, CReplay::MAX_FRAMES + 1), "more frames than a game can hold"},
        {"too many inputs", edited(AT_INPUTS, 600 * CReplay::MAX_INPUTS_PER_FRAME + 65), "more inputs"},
        {"a huge body", edited(AT_BODY, 0xffffffffu), "larger than its counts allow"},
        {"a score out of range", edited(AT_SCORE, 0x80000000u), "score is out of range"},
        {"an unknown end", badKind, "no known kind"},
        {"a body cut short", good.substr(0, good.size() - 4), "damaged"},
        {"a damaged body", flipped, "damaged"},
        {"fewer frames than its times", edited(AT_FRAMES, 599), ""},
        {"bytes past the end", good + "x", "damaged"},
    };
    for (const Case& c : cases) {
        CReplay r;
        std::string error;
        EXPECT_FALSE(r.decode(c.bytes, &error)) << c.name;
        // An empty reason is found in any message, so that case checks only that decode fails.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ReplayFormat, RefusesABodyThatBreaksTheGamesBounds) {
    // Bodies written by hand: a start, frame-time runs, inputs and an end.
    auto start = [](uint8_t type, uint8_t variant) {
        std::string b;
        const float w = 640, h = 1136;
        b.append(reinterpret_cast<const char*>(&w), 4);
        b.append(reinterpret_cast<const char*>(&h), 4);
        // Two bytes for each board cell and then each waiting cell; only the first takes the given
        // type and variant.
        for (int i = 0; i < CReplay::CELLS + CReplay::COLUMNS; ++i) {
            b.push_back(static_cast<char>(i == 0 ? type : 0));
            b.push_back(static_cast<char>(i == 0 ? variant : 0));
        }
        b.append(12, '\0');           // the two rand48 states
        b.append(3, '\0');            // score, level, cleared
        b.append(4, '\0');            // play time
        b.append(CReplay::PROPS, 0);  // props
        return b;
    };
    // One run: the number of runs, its length, its frame time. The length must stay below 128 to
    // fit in one byte.
    auto runs = [](uint32_t length, float dt) {
        std::string b;
        b.push_back(1);
        b.push_back(static_cast<char>(length));
        b.append(reinterpret_cast<const char*>(&dt), 4);
        return b;
    };
    // Level, frame count and board hash; the kind and score of the end are in the header. The 10
    // matches the frame count given to withBody.
    const std::string end = std::string(1, '\0') + std::string(1, 10) + std::string(8, '\0');
    // The four input streams (heads; ids and props; steps across; steps up), each after its
    // length.
    auto inputs = [](const std::string& heads, const std::string& ids, const std::string& xs,
                     const std::string& ys = std::string()) {
        std::string out;
        // Each length is written as one byte, so a stream here must stay shorter than 128 bytes.
        for (const std::string* stream : {&heads, &ids, &xs, &ys})
            out += std::string(1, static_cast<char>(stream->size())) + *stream;
        return out;
    };
    const std::string none = inputs("", "", "");
    // A tap of prop 3 at frame 1.
    const std::string tapHead(1, static_cast<char>((1 << 6) | CReplay::PROP));
    struct Case {
        const char* name;
        std::string body;
        uint32_t inputs;
        const char* reason;
    };
    // Prop numbers are stored doubled, so 6 is prop 3 and 8 is prop 4. In the overlong stream, the
    // third length claims 0x70 = 112 bytes while only the 10 of the end follow.
    const Case cases[] = {
        {"a good one", start(1, 0) + runs(10, 1 / 60.f) + inputs(tapHead, std::string(1, 2 * 3), "") + end, 1,
         nullptr},
        {"an unknown animal", start(8, 0) + runs(10, 1 / 60.f) + none + end, 0, "unknown piece"},
        {"an unknown variant", start(1, 6) + runs(10, 1 / 60.f) + none + end, 0, "unknown piece"},
        {"a frame time of zero", start(1, 0) + runs(10, 0.f) + none + end, 0, "impossible frame time"},
        {"a frame time of two seconds", start(1, 0) + runs(10, 2.f) + none + end, 0, "impossible frame time"},
        {"too few frame times", start(1, 0) + runs(9, 1 / 60.f) + none + end, 0, "do not add up"},
        {"a tap of prop 4", start(1, 0) + runs(10, 1 / 60.f) + inputs(tapHead, std::string(1, 8), "") + end,
         1, "prop that does not exist"},
        {"a stream longer than the body",
         start(1, 0) + runs(10, 1 / 60.f) + std::string("\x01\x00\x00\x70", 4) + end, 1,
         "inputs are damaged"},
        {"a stream left over",
         start(1, 0) + runs(10, 1 / 60.f) + inputs(tapHead, std::string("\x06\x06", 2), "") + end, 1,
         "inputs are damaged"},
        // A touch (new id 0, frame 2) a step of nearly 2^63 grid points to the right.
        {"a touch step that would wrap round",
         start(1, 0) + runs(10, 1 / 60.f) +
             inputs(std::string("\xa0\x01", 2), std::string(1, '\0'),
                    std::string("\xf0\xff\xff\xff\xff\xff\xff\xff\xff\x01", 10), std::string(1, '\0')) +
             end,
         1, "outside any screen"},
        {"an input past the last frame",
         // Frame 11 of 10: (11 << 6 | PROP) as a varint, then prop 0.
         start(1, 0) + runs(10, 1 / 60.f) + inputs(std::string("\xc4\x05", 2), std::string(1, '\0'), "") +
             end,
         1, "past its frames"},
    };
    for (const Case& c : cases) {
        CReplay r;
        std::string error;
        const bool ok = r.decode(withBody(c.body, 10, c.inputs), &error);
        // The case without a reason must decode. It shows that the handmade layout is right, so
        // the other cases fail for their one change.
        if (!c.reason) {
            EXPECT_TRUE(ok) << c.name << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// One frame over the limit; encode reports it by returning an empty string, which a caller has to
// check before storing the result.
TEST(ReplayFormat, WritesNothingForAGamePastTheLimits) {
    CReplay r = sampleReplay();
    r.frameTimes.assign(CReplay::MAX_FRAMES + 1, 1 / 60.f);
    EXPECT_TRUE(r.encode().empty());
}

}  // namespace
