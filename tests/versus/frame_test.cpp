// The frame reader under every way a stream can split its bytes, and its limits.
#include <gtest/gtest.h>

#include <random>

#include "FrameCodec.h"
#include "fight.pb.h"

namespace versus {
namespace {

CM_MESSAGE pointRequest(int point, size_t nameLength = 6) {
    CM_MESSAGE m;
    m.set_apiverison("0.1.0");
    m.set_opcode(SEND_POINT);
    m.mutable_client()->set_id("mossbell_" + std::to_string(point));
    m.mutable_client()->set_name(std::string(nameLength, 'n'));
    m.set_point(point);
    return m;
}

std::string frameOf(const CM_MESSAGE& m) {
    std::string frame;
    EXPECT_TRUE(FrameCodec::encode(m, &frame));
    return frame;
}

// Feeds the stream in chunks of the given sizes (cycled) and returns the parsed points.
std::vector<int> readInChunks(const std::string& stream, const std::vector<size_t>& sizes) {
    FrameCodec codec;
    std::vector<int> points;
    size_t pos = 0, turn = 0;
    std::string payload;
    while (pos < stream.size()) {
        size_t n = std::min(sizes[turn++ % sizes.size()], stream.size() - pos);
        codec.feed(reinterpret_cast<const uint8_t*>(stream.data() + pos), n);
        pos += n;
        FrameCodec::Status status;
        while ((status = codec.next(&payload)) == FrameCodec::Status::FRAME) {
            CM_MESSAGE m;
            EXPECT_TRUE(m.ParseFromString(payload));
            points.push_back(m.point());
        }
        EXPECT_EQ(status, FrameCodec::Status::NEED_MORE);
    }
    EXPECT_EQ(codec.pending(), 0u);
    return points;
}

TEST(FrameCodec, FramesSurviveEverySplit) {
    std::string stream;
    std::vector<int> expected;
    // Short frames and ones whose length needs two and three prefix bytes.
    for (int i = 0; i < 40; ++i) {
        size_t name = i % 3 == 0 ? 20 : i % 3 == 1 ? 300 : 20000;
        stream += frameOf(pointRequest(i, name));
        expected.push_back(i);
    }
    const std::vector<std::vector<size_t>> splits = {
        {1}, {2}, {3}, {1, 1024}, {7, 1}, {1024}, {stream.size()}};
    for (const auto& split : splits) EXPECT_EQ(readInChunks(stream, split), expected);
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<size_t> sizes;
        for (int i = 0; i < 50; ++i) sizes.push_back(1 + rng() % 700);
        EXPECT_EQ(readInChunks(stream, sizes), expected);
    }
}

TEST(FrameCodec, A300ByteMessageStartsWithTwoPrefixBytes) {
    CM_MESSAGE m = pointRequest(1, 0);
    m.mutable_client()->set_name(std::string(300 - m.ByteSizeLong() - 2, 'x'));
    ASSERT_EQ(m.ByteSizeLong(), 300u);
    std::string frame = frameOf(m);
    ASSERT_EQ(frame.size(), 302u);
    EXPECT_EQ(static_cast<uint8_t>(frame[0]), 0xAC);
    EXPECT_EQ(static_cast<uint8_t>(frame[1]), 0x02);
}

TEST(FrameCodec, AnEmptyFrameIsAFrame) {
    FrameCodec codec;
    const uint8_t zero = 0;
    codec.feed(&zero, 1);
    std::string payload = "x";
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::FRAME);
    EXPECT_TRUE(payload.empty());
}

struct BrokenPrefix {
    const char* what;
    std::vector<uint8_t> bytes;
};

class FrameCodecBroken : public ::testing::TestWithParam<BrokenPrefix> {};

TEST_P(FrameCodecBroken, MarksTheStreamBrokenForGood) {
    FrameCodec codec;
    codec.feed(GetParam().bytes.data(), GetParam().bytes.size());
    std::string payload;
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::BROKEN);
    std::string good = frameOf(pointRequest(3));
    codec.feed(reinterpret_cast<const uint8_t*>(good.data()), good.size());
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::BROKEN);
}

INSTANTIATE_TEST_SUITE_P(Prefixes, FrameCodecBroken,
                         ::testing::Values(BrokenPrefix{"just over the cap", {0x81, 0x80, 0x04}},
                                           BrokenPrefix{"four prefix bytes", {0x80, 0x80, 0x80, 0x01}},
                                           BrokenPrefix{"the largest varint",
                                                        {0xff, 0xff, 0xff, 0xff, 0x0f}}),
                         [](const auto& info) {
                             std::string n = info.param.what;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

TEST(FrameCodec, AFrameOfExactlyTheCapIsRead) {
    FrameCodec codec;
    const uint8_t prefix[] = {0x80, 0x80, 0x04};  // 65536
    codec.feed(prefix, sizeof prefix);
    std::string body(FrameCodec::MAX_FRAME, 'z');
    codec.feed(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    std::string payload;
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::FRAME);
    EXPECT_EQ(payload.size(), FrameCodec::MAX_FRAME);
}

TEST(FrameCodec, EncodeRefusesAMessageOverTheCap) {
    std::string frame;
    EXPECT_FALSE(FrameCodec::encode(pointRequest(1, FrameCodec::MAX_FRAME), &frame));
}

}  // namespace
}  // namespace versus

namespace versus {
namespace {

// A connection that once sent a large frame holds no large buffer afterwards.
TEST(FrameCodecMemory, TheBufferGrownForALargeFrameIsGivenBack) {
    std::string big(60000, 'x');
    std::string frame = std::string("\xE0\xD4\x03", 3) + big;
    FrameCodec codec;
    std::string payload;
    for (size_t at = 0; at < frame.size(); at += 1000) {
        size_t n = std::min<size_t>(1000, frame.size() - at);
        codec.feed(reinterpret_cast<const uint8_t*>(frame.data() + at), n);
        EXPECT_EQ(codec.next(&payload),
                  at + n < frame.size() ? FrameCodec::Status::NEED_MORE : FrameCodec::Status::FRAME);
    }
    EXPECT_EQ(payload, big);
    EXPECT_EQ(codec.pending(), 0u);
    EXPECT_LE(codec.held(), 4096u);
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::NEED_MORE);
}

}  // namespace
}  // namespace versus
