// The size an image claims, read before decoding, and the decoder's refusal of pictures larger
// than any the game uses (a header claiming 65535 x 65535 must not make it allocate gigabytes)
// and of formats the game does not ship.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bamboo/backend/Backend.h"
#include "bamboo/backend/ImageHeader.h"
#include "bamboo/backend/sdl/SdlImageCodec.h"

using namespace bamboo;

namespace {

std::vector<uint8_t> pngHeader(uint32_t w, uint32_t h) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
    // Depth 8, RGBA, then a CRC and an IDAT nobody reaches.
    for (uint8_t x : {8, 6, 0, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF}) b.push_back(x);
    b.resize(b.size() + 64, 0);
    return b;
}

struct HeaderCase {
    const char* name;
    std::vector<uint8_t> bytes;
    ImageFormat format;
    long w, h;
};

class ImageHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ImageHeader, ReadsTheClaimedSize) {
    const HeaderCase& c = GetParam();
    long w = -1, h = -1;
    ASSERT_EQ(readImageSize(c.bytes.data(), c.bytes.size(), &w, &h), c.format);
    if (c.format == ImageFormat::Unknown) return;
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ImageHeader,
    ::testing::Values(
        HeaderCase{"png", pngHeader(2048, 1900), ImageFormat::Png, 2048, 1900},
        HeaderCase{"huge_png", pngHeader(65535, 65535), ImageFormat::Png, 65535, 65535},
        // SOI, an APP0 segment of 16 bytes, then SOF0: precision, height 300, width 400.
        HeaderCase{"jpeg",
                   {0xFF, 0xD8, 0xFF, 0xE0, 0, 16,   'J',  'F', 'I', 'F', 0,    1,    1,    0,    0,
                    1,    0,    1,    0,    0, 0xFF, 0xC0, 0,   17,  8,   0x01, 0x2C, 0x01, 0x90, 3},
                   ImageFormat::Jpeg,
                   400,
                   300},
        // Formats the game does not ship are not decoded at all, whatever they claim.
        HeaderCase{"gif",
                   {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0},
                   ImageFormat::Unknown,
                   0,
                   0},
        HeaderCase{"bmp",
                   {'B', 'M', 0, 0, 0, 0,    0, 0, 0, 0,    54,   0,    0,
                    0,   40,  0, 0, 0, 0x10, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF},
                   ImageFormat::Unknown,
                   0,
                   0},
        HeaderCase{
            "short_png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}, ImageFormat::Unknown, 0, 0},
        HeaderCase{"jpeg_without_frame", {0xFF, 0xD8, 0xFF, 0xE0, 0, 1}, ImageFormat::Unknown, 0, 0},
        HeaderCase{"netpbm",
                   {'P', '6', ' ', '9', '9', '9', '9', '9', ' ', '9', '9', '9', '9', '9', ' ', '2', '5', '5'},
                   ImageFormat::Unknown,
                   0,
                   0},
        HeaderCase{"text", {'h', 'e', 'l', 'l', 'o'}, ImageFormat::Unknown, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageDecode, RefusesAPictureLargerThanAnySheetBeforeDecoding) {
    for (uint32_t side : {65535u, 20000u, static_cast<uint32_t>(MAX_IMAGE_SIDE) + 1}) {
        Image out;
        out.width = 7;
        EXPECT_FALSE(SdlImageCodec::decode(pngHeader(side, 16), out)) << side;
        EXPECT_FALSE(SdlImageCodec::decode(pngHeader(16, side), out)) << side;
        EXPECT_EQ(out.width, 7);  // untouched
    }
}

TEST(ImageDecode, RefusesTheGifWhosePictureOutgrowsItsScreen) {
    // Found by the image fuzz target: a 2 x 2 screen holding a 65534 x 62207 picture made the
    // decoder ask for 4 GB. The game ships no GIF; none is decoded.
    const std::vector<uint8_t> gif = {'G',  'I',  'F',  '8',  '9',  'a',  2, 0,    2,    0,   0,    0x80,
                                      0,    0,    0,    0xDF, 0x2C, 0,    0, 0,    0,    0,   0xFE, 0xFF,
                                      0xFF, 0xF2, 0x17, 2,    0x7C, 0x3D, 0, 0x38, 0x39, 0x61};
    Image out;
    EXPECT_FALSE(SdlImageCodec::decode(gif, out));
    EXPECT_TRUE(out.empty());
}

TEST(ImageDecode, StillDecodesAPictureOfAllowedSize) {
    Image img;
    img.width = 3;
    img.height = 2;
    img.rgba.assign(3 * 2 * 4, 0);
    img.rgba[0] = 255;  // the top-left pixel red
    img.rgba[3] = 255;
    const std::string path = ::testing::TempDir() + "image_header_small.png";
    ASSERT_TRUE(SdlImageCodec::savePng(img, path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    std::remove(path.c_str());
    long w = 0, h = 0;
    ASSERT_EQ(readImageSize(bytes.data(), bytes.size(), &w, &h), ImageFormat::Png);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    Image back;
    ASSERT_TRUE(SdlImageCodec::decode(bytes, back));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba[0], 255);
    EXPECT_EQ(back.rgba[1], 0);
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

// A 135-byte PNG on which SDL_image's PNG reader loops for ever. The decode runs in a child
// that an alarm ends, so a regression fails here instead of hanging the test run.
TEST(ImageDecode, ALoopingPngIsRefusedAndTheDecoderReturns) {
    const std::vector<uint8_t> bytes = readBytes(std::string(MOSSBELL_TEST_DATA_DIR) + "/png-loop-135b.png");
    ASSERT_EQ(bytes.size(), 135u);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(10);
        Image out;
        const bool decoded = SdlImageCodec::decode(bytes, out);
        ::_exit(decoded ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the decoder did not return (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the looping PNG decoded";
}

// A 150-byte PNG whose text chunk claims 2 GB: libpng allocates a chunk's buffer from its claim,
// so it is refused before libpng reads it (the fuzz seed of the same file, under the fuzzer's
// 2 GB malloc limit, fails should the check go).
TEST(ImageDecode, APngWhoseChunkClaimsMoreThanTheFileIsRefused) {
    const std::vector<uint8_t> bytes =
        readBytes(std::string(MOSSBELL_TEST_DATA_DIR) + "/png-chunk-claims-2gb.png");
    ASSERT_EQ(bytes.size(), 150u);
    Image out;
    EXPECT_FALSE(SdlImageCodec::decode(bytes, out));
}

TEST(ImageDecode, APngThatCannotBeWrittenIsAFailure) {
    Image img;
    img.width = 64;
    img.height = 64;
    img.rgba.assign(64 * 64 * 4, 200);
    EXPECT_FALSE(SdlImageCodec::savePng(img, "/dev/full"));
}

}  // namespace
