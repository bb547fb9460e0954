// The versus frame codec, which the game and the server share: every way a stream can split its
// bytes, the prefixes it refuses, and its frames against protobuf's own varint coding.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "FrameCodec.h"
#include "fight.pb.h"

namespace versus {
namespace {

using Bytes = std::vector<uint8_t>;

// The point tells messages apart after decoding, and the name's length sets how large the message
// gets, and so how many prefix bytes its frame needs.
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

void feed(FrameCodec& codec, const std::string& bytes, size_t from, size_t to) {
    codec.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + from, to - from);
}

// Payloads of every length class: empty, one prefix byte, two, three, and the largest.
struct Stream {
    std::string bytes;
    std::vector<std::string> payloads;
    std::vector<size_t> ends;  // where each frame's last byte is, plus one
};

// Frames one payload per length and joins them. Lengths 0, 1 and 127 make frames of 1, 2 and 128
// bytes, so ends holds 1, 3 and 131.
Stream streamOf(const std::vector<size_t>& lengths) {
    Stream s;
    for (size_t i = 0; i < lengths.size(); ++i) {
        std::string payload(lengths[i], '\0');
        // Each payload counts up from its own start value, so a swapped frame or one shifted by a
        // byte fails the comparison.
        for (size_t j = 0; j < payload.size(); ++j) payload[j] = static_cast<char>(i * 31 + j);
        std::string frame;
        EXPECT_TRUE(FrameCodec::encodePayload(payload, &frame));
        s.bytes += frame;
        s.payloads.push_back(payload);
        s.ends.push_back(s.bytes.size());
    }
    return s;
}

// Takes every whole frame, checking each against the payloads expected next.
void drain(FrameCodec& codec, const Stream& s, size_t* taken) {
    std::string_view payload;
    FrameCodec::Status status;
    while ((status = codec.next(&payload)) == FrameCodec::Status::FRAME) {
        // Guards the index on the next line. A failed ASSERT only leaves this function, which is
        // why callers wrap drain() in ASSERT_NO_FATAL_FAILURE. The count is the caller's, so it
        // carries on from one feed to the next.
        ASSERT_LT(*taken, s.payloads.size());
        ASSERT_EQ(payload, s.payloads[*taken]) << "frame " << *taken;
        ++*taken;
    }
    // A BROKEN status also ends the loop, and must not pass for a stream that has merely run dry.
    ASSERT_EQ(status, FrameCodec::Status::NEED_MORE);
}

// Prefixes of one, two and three bytes, empty frames among them; small enough to cut everywhere.
const std::vector<size_t> EVERY_PREFIX = {0, 1, 127, 128, 300, 0, 16384, 5, 0};
// The same up to the largest frame.
const std::vector<size_t> EVERY_LENGTH = {3, 0, 127, 128, 16383, 16384, 2, FrameCodec::MAX_FRAME, 1};

// Splits the stream into two reads at each position, both ends included, where one read is empty.
// upper_bound counts the frames ending at or before the cut: with ends at 1, 3 and 131, a cut at 3
// gives two frames and a cut at 130 still two.
TEST(FrameCodec, EveryCutPointOfTheStream) {
    Stream s = streamOf(EVERY_PREFIX);
    for (size_t cut = 0; cut <= s.bytes.size(); ++cut) {
        FrameCodec codec;
        size_t taken = 0;
        feed(codec, s.bytes, 0, cut);
        ASSERT_NO_FATAL_FAILURE(drain(codec, s, &taken));
        // Exactly the frames the first read held whole.
        ASSERT_EQ(taken, size_t(std::upper_bound(s.ends.begin(), s.ends.end(), cut) - s.ends.begin()))
            << "cut at " << cut;
        feed(codec, s.bytes, cut, s.bytes.size());
        ASSERT_NO_FATAL_FAILURE(drain(codec, s, &taken));
        ASSERT_EQ(taken, s.payloads.size()) << "cut at " << cut;
        ASSERT_EQ(codec.pending(), 0u);
    }
}

TEST(FrameCodec, ByteByByteEachFrameComesWithItsLastByte) {
    Stream s = streamOf(EVERY_LENGTH);
    FrameCodec codec;
    size_t taken = 0;
    for (size_t at = 0; at < s.bytes.size(); ++at) {
        feed(codec, s.bytes, at, at + 1);
        size_t before = taken;
        ASSERT_NO_FATAL_FAILURE(drain(codec, s, &taken));
        // Comparing for equality checks both directions: a frame handed out before its last byte
        // fails, and so does one held back after it.
        bool ends = std::find(s.ends.begin(), s.ends.end(), at + 1) != s.ends.end();
        // Empty frames right after another end with it too.
        ASSERT_EQ(taken > before, ends) << "byte " << at;
    }
    EXPECT_EQ(taken, s.payloads.size());
}

TEST(FrameCodec, ReadsOfAnySize) {
    Stream s = streamOf(EVERY_LENGTH);
    // The fixed seed gives the same splits on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Each inner list is a cycle of read sizes: {3, 1} reads 3, 1, 3, 1 bytes and so on, while the
    // first list feeds the whole stream at once.
    std::vector<std::vector<size_t>> splits = {{s.bytes.size()}, {2}, {3, 1}, {1024}, {16385}};
    for (int round = 0; round < 20; ++round) {
        std::vector<size_t> sizes;
        // Sizes run from 1 to 9000, so each read moves forward.
        for (int i = 0; i < 30; ++i) sizes.push_back(1 + rng() % 9000);
        splits.push_back(sizes);
    }
    for (const auto& sizes : splits) {
        FrameCodec codec;
        size_t taken = 0, at = 0, turn = 0;
        while (at < s.bytes.size()) {
            // The last read is cut to what remains of the stream.
            size_t n = std::min(sizes[turn++ % sizes.size()], s.bytes.size() - at);
            feed(codec, s.bytes, at, at + n);
            at += n;
            ASSERT_NO_FATAL_FAILURE(drain(codec, s, &taken));
        }
        EXPECT_EQ(taken, s.payloads.size());
        EXPECT_EQ(codec.pending(), 0u);
    }
}

TEST(FrameCodec, MessagesRoundTrip) {
    std::string stream;
    // The middle message has a 20000-byte name, which takes its length past 16383 and its prefix
    // to three bytes, between two short ones.
    for (int i = 0; i < 3; ++i) stream += frameOf(pointRequest(i, i == 1 ? 20000 : 20));
    FrameCodec codec;
    feed(codec, stream, 0, stream.size());
    std::string payload;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(codec.next(&payload), FrameCodec::Status::FRAME);
        CM_MESSAGE m;
        ASSERT_TRUE(m.ParseFromString(payload));
        EXPECT_EQ(m.point(), i);
    }
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::NEED_MORE);
}

// What a length is written as: the same bytes as protobuf's varint32, which the test server of
// the game's own tests writes, and as short as it goes.
TEST(FrameCodec, PrefixesAreProtobufVarints) {
    // A varint byte carries seven bits, so the prefix grows between 127 and 128 and again between
    // 16383 and 16384; both sides of each step are here.
    for (size_t length : {size_t{0}, size_t{1}, size_t{127}, size_t{128}, size_t{300}, size_t{16383},
                          size_t{16384}, FrameCodec::MAX_FRAME}) {
        std::string frame;
        ASSERT_TRUE(FrameCodec::encodePayload(std::string(length, 'x'), &frame));
        // Five bytes hold any 32-bit varint, as 32 bits need five groups of seven.
        uint8_t varint[5];
        uint8_t* end = google::protobuf::io::CodedOutputStream::WriteVarint32ToArray(
            static_cast<uint32_t>(length), varint);
        size_t prefix = static_cast<size_t>(end - varint);
        EXPECT_EQ(prefix, FrameCodec::prefixLength(length)) << length;
        EXPECT_LE(prefix, FrameCodec::MAX_PREFIX);
        ASSERT_EQ(frame.size(), prefix + length);
        EXPECT_EQ(frame.substr(0, prefix), std::string(reinterpret_cast<char*>(varint), prefix)) << length;
    }
    std::string frame;
    EXPECT_FALSE(FrameCodec::encodePayload(std::string(FrameCodec::MAX_FRAME + 1, 'x'), &frame));
    // The name alone fills MAX_FRAME, so the other fields push the message over it.
    EXPECT_FALSE(FrameCodec::encode(pointRequest(1, FrameCodec::MAX_FRAME), &frame));
}

TEST(FrameCodec, A300ByteMessageStartsWithTwoPrefixBytes) {
    CM_MESSAGE m = pointRequest(1, 0);
    // The 2 makes room for two lengths that grow from one byte to two once the name is long: the
    // name's own and that of the client message around it. The assertion below confirms the sum.
    m.mutable_client()->set_name(std::string(300 - m.ByteSizeLong() - 2, 'x'));
    ASSERT_EQ(m.ByteSizeLong(), 300u);
    std::string frame = frameOf(m);
    ASSERT_EQ(frame.size(), 302u);
    // 300 is 2 * 128 + 44. The low seven bits, 44 or 0x2C, come first with the continuation bit
    // set, giving 0xAC; the 2 follows.
    EXPECT_EQ(static_cast<uint8_t>(frame[0]), 0xAC);
    EXPECT_EQ(static_cast<uint8_t>(frame[1]), 0x02);
}

// One row of the table below: the bytes to feed and the verdict expected. The description also
// becomes the test's name.
struct Prefix {
    const char* what;
    Bytes bytes;
    FrameCodec::Fault fault;  // NONE: read, the body is awaited
    size_t decidedAt;         // bytes fed when the codec knows
};

// googletest finds this by argument lookup and prints the description in place of the struct's raw
// bytes.
void PrintTo(const Prefix& p, std::ostream* os) { *os << p.what; }

class FrameCodecPrefix : public ::testing::TestWithParam<Prefix> {};

TEST_P(FrameCodecPrefix, KnownAsSoonAsItsBytesSay) {
    const Prefix& p = GetParam();
    FrameCodec codec;
    std::string_view payload;
    for (size_t i = 0; i < p.bytes.size(); ++i) {
        codec.feed(&p.bytes[i], 1);
        FrameCodec::Status status = codec.next(&payload);
        // With decidedAt 3, the first two bytes must give NEED_MORE, and the third and any after
        // it BROKEN. For rows without a fault decidedAt plays no part.
        if (i + 1 < p.decidedAt || p.fault == FrameCodec::Fault::NONE) {
            ASSERT_EQ(status, FrameCodec::Status::NEED_MORE) << "byte " << i;
            EXPECT_EQ(codec.error(), nullptr);
        } else {
            ASSERT_EQ(status, FrameCodec::Status::BROKEN) << "byte " << i;
            EXPECT_EQ(codec.fault(), p.fault);
        }
    }
    // An accepted prefix leaves the codec waiting for a body, so there is no broken state to test
    // below.
    if (p.fault == FrameCodec::Fault::NONE) return;
    EXPECT_STREQ(codec.error(), p.fault == FrameCodec::Fault::LONG_FRAME ? "frame too long"
                                                                         : "frame length prefix too long");
    // Broken for good: a good frame after it is not read.
    std::string good = frameOf(pointRequest(3));
    feed(codec, good, 0, good.size());
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::BROKEN);
    // Until a new stream starts.
    codec.reset();
    EXPECT_EQ(codec.error(), nullptr);
    feed(codec, good, 0, good.size());
    ASSERT_EQ(codec.next(&payload), FrameCodec::Status::FRAME);
    // The message is under 128 bytes, so its prefix is a single byte.
    EXPECT_EQ(payload.size() + 1, good.size());
}

using F = FrameCodec::Fault;
// The cap row reads 4 * 16384 = 65536, and 0x81 in front makes it 65537. A third byte with its
// continuation bit set already promises a fourth, so those rows fail at byte 3 whatever follows,
// even when the value would be zero. Padding within three bytes is accepted.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, FrameCodecPrefix,
    ::testing::Values(Prefix{"the cap", {0x80, 0x80, 0x04}, F::NONE, 0},
                      Prefix{"a one padded to three bytes", {0x81, 0x80, 0x00}, F::NONE, 0},
                      Prefix{"just over the cap", {0x81, 0x80, 0x04}, F::LONG_FRAME, 3},
                      Prefix{"the largest three bytes", {0xff, 0xff, 0x7f}, F::LONG_FRAME, 3},
                      Prefix{"a zero padded to four bytes", {0x80, 0x80, 0x80, 0x00}, F::LONG_PREFIX, 3},
                      Prefix{"four prefix bytes", {0x80, 0x80, 0x80, 0x01}, F::LONG_PREFIX, 3},
                      Prefix{"the largest varint", {0xff, 0xff, 0xff, 0xff, 0x0f}, F::LONG_PREFIX, 3},
                      Prefix{"six prefix bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, F::LONG_PREFIX, 3}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so spaces are replaced; a new
        // description must keep to that and be unique.
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(FrameCodec, APaddedZeroIsAnEmptyFrame) {
    FrameCodec codec;
    const uint8_t zero[] = {0x80, 0x00};
    codec.feed(zero, sizeof zero);
    // Starts non-empty, so the check shows that the codec cleared it.
    std::string payload = "x";
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::FRAME);
    EXPECT_TRUE(payload.empty());
    EXPECT_EQ(codec.pending(), 0u);
}

TEST(FrameCodec, TheFramesBeforeABrokenPrefixAreRead) {
    // The bytes after the two good frames encode 65537, one more than the cap. None of them is
    // zero, so the literal can be appended as a C string.
    std::string stream = frameOf(pointRequest(1)) + frameOf(pointRequest(2)) + "\x81\x80\x04";
    FrameCodec codec;
    feed(codec, stream, 0, stream.size());
    std::string payload;
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::FRAME);
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::FRAME);
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::BROKEN);
    EXPECT_EQ(codec.refusedLength(), FrameCodec::MAX_FRAME + 1);
}

TEST(FrameCodec, ReadsWhatProtobufsCodedStreamWrites) {
    // Framed by protobuf's own coded stream, as another peer might.
    std::string stream;
    {
        // The inner scope matters: the coded stream gives back its unused buffer space when
        // destroyed, and only then does the string hold exactly what was written.
        google::protobuf::io::StringOutputStream raw(&stream);
        google::protobuf::io::CodedOutputStream out(&raw);
        for (int i = 0; i < 4; ++i) {
            SM_MESSAGE m;
            m.set_opcode(SEND_POINT);
            m.set_opresult(SUCCESS);
            m.set_point(i * 1000);
            m.mutable_client()->set_id(std::string(i == 2 ? 17000 : 4, 'c'));
            // ByteSizeLong() must run before SerializeWithCachedSizes(), which relies on the sizes
            // it stores. The third message, with its 17000-byte id, needs a three-byte prefix.
            out.WriteVarint32(static_cast<uint32_t>(m.ByteSizeLong()));
            m.SerializeWithCachedSizes(&out);
        }
    }
    FrameCodec codec;
    feed(codec, stream, 0, stream.size());
    std::string_view payload;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(codec.next(&payload), FrameCodec::Status::FRAME);
        SM_MESSAGE m;
        ASSERT_TRUE(m.ParseFromArray(payload.data(), static_cast<int>(payload.size())));
        EXPECT_EQ(m.point(), i * 1000);
    }
}

// A connection that once sent a large frame holds no large buffer afterwards.
TEST(FrameCodecMemory, TheBufferGrownForALargeFrameIsGivenBack) {
    std::string big(60000, 'x');
    // The prefix spells 60000 by hand: 0x60 is 96, 0x54 * 128 is 10752 and 3 * 16384 is 49152.
    // With 60003 bytes in all, the last feed below brings just three.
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
    // The payload was copied into a string, so the codec can release its large buffer in the same
    // call that returned the frame.
    EXPECT_LE(codec.held(), 4096u);
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::NEED_MORE);
}

// Read in place, the buffer goes at the next look, before any more bytes arrive.
TEST(FrameCodecMemory, InPlaceTheBufferGoesAtTheNextLook) {
    std::string frame;
    ASSERT_TRUE(FrameCodec::encodePayload(std::string(60000, 'y'), &frame));
    FrameCodec codec;
    feed(codec, frame, 0, frame.size());
    std::string_view payload;
    ASSERT_EQ(codec.next(&payload), FrameCodec::Status::FRAME);
    // The view is compared before next() is called again, since that call may free the memory it
    // points into.
    EXPECT_EQ(payload, std::string(60000, 'y'));
    // The first call could not release the buffer while handing out a view of it; this one finds
    // no further frame and lets it go.
    EXPECT_EQ(codec.next(&payload), FrameCodec::Status::NEED_MORE);
    EXPECT_LE(codec.held(), 4096u);
}

}  // namespace
}  // namespace versus
