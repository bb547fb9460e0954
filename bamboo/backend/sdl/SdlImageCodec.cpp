#include "bamboo/backend/sdl/SdlImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "bamboo/backend/ImageHeader.h"
#include "bamboo/base/Log.h"

namespace bamboo {

void SdlImageCodec::init() {
    // Each loader calls IMG_Init itself, and a first-time init of a format is not thread-safe;
    // with every format set up once here, those calls only find it done, so decoding can run on
    // several threads at once.
    static std::once_flag initOnce;
    std::call_once(initOnce, [] {
        IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG | IMG_INIT_TIF | IMG_INIT_WEBP | IMG_INIT_JXL | IMG_INIT_AVIF);
        // SDL shares one record per pixel format, made and freed under its own lock as surfaces
        // come and go. Holding the formats PNGs decode to for good means parallel decoders only
        // ever read records made here, instead of making and freeing them in turn.
        SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32);
        SDL_AllocFormat(SDL_PIXELFORMAT_RGB24);
    });
}

namespace {

bool isPng(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

// Whether every chunk fits in the bytes there are. libpng allocates a chunk's buffer from the
// length it claims before reading it, so a few bytes could otherwise ask for gigabytes.
bool chunksFit(const std::vector<uint8_t>& bytes) {
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        const uint32_t length = (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                                (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
        // Length, type, data and CRC.
        if (length > bytes.size() - at - 8) return false;
        if (std::memcmp(&bytes[at + 4], "IEND", 4) == 0) return true;
        at += 12 + static_cast<size_t>(length);
    }
    return true;
}

// The simplified libpng reader over bytes in memory; false (and nothing held) when the header
// does not read.
bool beginPng(const std::vector<uint8_t>& bytes, png_image& png) {
    // The caller says it could not decode, as for any other broken file.
    if (!chunksFit(bytes)) return false;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        png_image_free(&png);
        return false;
    }
    return true;
}

// PNG through the simplified libpng reader: SDL_image's own PNG path (over libpng's
// progressive reader) can loop for ever on a crafted stream where this one stops at the error.
bool decodePng(const std::vector<uint8_t>& bytes, Image& out) {
    png_image png;
    if (!beginPng(bytes, png)) return false;
    if (png.width == 0 || png.height == 0 || png.width > static_cast<png_uint_32>(MAX_IMAGE_SIDE) ||
        png.height > static_cast<png_uint_32>(MAX_IMAGE_SIDE)) {
        BBLOG("image refused: %ux%u pixels, more than %d on a side", png.width, png.height, MAX_IMAGE_SIDE);
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    Image img;
    img.width = static_cast<int>(png.width);
    img.height = static_cast<int>(png.height);
    img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
    const bool ok = png_image_finish_read(&png, nullptr, img.rgba.data(), img.width * 4, nullptr) != 0;
    png_image_free(&png);
    if (!ok) return false;
    out = std::move(img);
    return true;
}

}  // namespace

bool SdlImageCodec::decode(const std::vector<uint8_t>& bytes, Image& out) {
    init();
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
    // The size is checked before the decoder allocates for it: only PNG and JPEG are decoded,
    // each by its own decoder, and a picture claiming more than any sheet is refused.
    long claimedW = 0, claimedH = 0;
    const ImageFormat format = readImageSize(bytes.data(), bytes.size(), &claimedW, &claimedH);
    if (format == ImageFormat::Unknown) return false;
    if (claimedW > MAX_IMAGE_SIDE || claimedH > MAX_IMAGE_SIDE) {
        BBLOG("image refused: it claims %ldx%ld pixels, more than %d on a side", claimedW, claimedH,
              MAX_IMAGE_SIDE);
        return false;
    }
    if (format == ImageFormat::Png) return decodePng(bytes, out);
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    SDL_Surface* loaded = IMG_LoadTyped_RW(rw, 1, "JPG");
    if (!loaded) return false;
    if (loaded->w > MAX_IMAGE_SIDE || loaded->h > MAX_IMAGE_SIDE) {
        BBLOG("image refused: %dx%d pixels, more than %d on a side", loaded->w, loaded->h, MAX_IMAGE_SIDE);
        SDL_FreeSurface(loaded);
        return false;
    }
    // RGBA32 is R,G,B,A in memory order whatever the host's endianness: exactly Image's layout.
    // A JPEG comes as RGB24 and is converted.
    SDL_Surface* rgba = loaded;
    if (loaded->format->format != SDL_PIXELFORMAT_RGBA32 || SDL_HasColorKey(loaded)) {
        rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!rgba) return false;
    }
    Image img;
    img.width = rgba->w;
    img.height = rgba->h;
    const size_t rowBytes = static_cast<size_t>(img.width) * 4;
    // Appended row by row rather than zero-filled and then overwritten: these are megabytes.
    img.rgba.reserve(rowBytes * img.height);
    SDL_LockSurface(rgba);
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        img.rgba.insert(img.rgba.end(), row, row + rowBytes);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    out = std::move(img);
    return true;
}

bool SdlImageCodec::readSize(const std::vector<uint8_t>& bytes, int* width, int* height) {
    // The same door as decode: PNG and JPEG only, and no more than any sheet on a side.
    return readPictureSize(bytes, width, height);
}

bool SdlImageCodec::decodeInto(const std::vector<uint8_t>& bytes, const PixelTarget& target) {
    if (!target.pixels || target.width <= 0 || target.height <= 0 || target.pitch < target.width * 4)
        return false;
    if (!isPng(bytes)) {
        Image image;
        if (!decode(bytes, image) || image.width != target.width || image.height != target.height)
            return false;
        for (int y = 0; y < image.height; ++y)
            std::memcpy(target.pixels + static_cast<size_t>(y) * target.pitch, image.pixel(0, y),
                        static_cast<size_t>(image.width) * 4);
        return true;
    }
    // Only a target readSize sized gets this far, so the picture has passed its checks.
    png_image png;
    if (!beginPng(bytes, png)) return false;
    if (static_cast<int>(png.width) != target.width || static_cast<int>(png.height) != target.height) {
        png_image_free(&png);
        return false;
    }
    // RGBA in memory order, 8 bits: palettes, grey, 16-bit channels and tRNS colour keys are
    // turned into it by libpng.
    png.format = PNG_FORMAT_RGBA;
    bool ok = png_image_finish_read(&png, nullptr, target.pixels, target.pitch, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

bool SdlImageCodec::savePng(const Image& image, const std::string& path) {
    if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4)
        return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // Encoded in memory first, so that a failure to write is the file's alone and is seen.
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, image.rgba.data(), image.width * 4, nullptr)) {
        BBLOG("savePng: cannot encode '%s': %s", path.c_str(), png.message);
        png_image_free(&png);
        return false;
    }
    std::vector<uint8_t> encoded(size);
    const bool encodedOk = png_image_write_to_memory(&png, encoded.data(), &size, 0, image.rgba.data(),
                                                     image.width * 4, nullptr) != 0;
    png_image_free(&png);
    if (!encodedOk) {
        BBLOG("savePng: cannot encode '%s'", path.c_str());
        return false;
    }
    encoded.resize(size);
    // A full disk (or /dev/full) shows at the write, the flush or the close; any of them fails it.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        BBLOG("savePng: cannot write '%s': %s", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(encoded.data(), 1, encoded.size(), f) == encoded.size();
    ok = std::fflush(f) == 0 && ok;
    const int err = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) BBLOG("savePng: cannot write '%s': %s", path.c_str(), std::strerror(err != 0 ? err : errno));
    return ok;
}

}  // namespace bamboo
