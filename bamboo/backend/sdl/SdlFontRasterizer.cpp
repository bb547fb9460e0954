/*
 * Measures and renders single lines of UTF-8 text with SDL_ttf. Each public call takes the
 * object's lock, gets a font from a small least-recently-used cache keyed by path and pixel size,
 * and uses it before the lock is released. SDL_ttf itself is shared by all rasterizers through a
 * counted global init with a lock of its own. Measured and rendered heights come from the same
 * helper, so layout and pixels agree.
 */
#include "bamboo/backend/sdl/SdlFontRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "bamboo/base/Log.h"

namespace bamboo {

namespace {

// SDL_ttf has one global init; every rasterizer holds one reference to it.
std::mutex g_initMutex;
// Guarded by g_initMutex.
int g_initCount = 0;

// A failed init leaves the count at zero, so the next rasterizer to be created tries again. This
// one stays without fonts.
bool acquireTtf() {
    std::lock_guard<std::mutex> lock(g_initMutex);
    if (g_initCount == 0 && TTF_Init() != 0) {
        BBLOG("fonts: TTF_Init failed: %s", TTF_GetError());
        return false;
    }
    ++g_initCount;
    return true;
}

void releaseTtf() {
    std::lock_guard<std::mutex> lock(g_initMutex);
    if (g_initCount > 0 && --g_initCount == 0) TTF_Quit();
}

// Only the text is lowered, so the suffix must be given in lower case.
bool endsWithIgnoreCase(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

class SdlFontRasterizer : public FontRasterizer {
public:
    explicit SdlFontRasterizer(bool glyphs) : m_ready(acquireTtf()), m_glyphs(glyphs) {}
    // Fonts have to be closed before the reference is released, since the last release shuts
    // SDL_ttf down. The reference is given back only if it was obtained.
    ~SdlFontRasterizer() override {
        for (auto& e : m_fonts)
            if (e.second.font) TTF_CloseFont(e.second.font);
        m_fonts.clear();
        if (m_ready) releaseTtf();
    }

    // Returns -1 when the font cannot be used or the text cannot be sized. The font is checked
    // first, so empty text gives 0 only with a working font.
    int measure(const std::string& fontPath, int pixelSize, const std::string& utf8) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        TTF_Font* f = font(fontPath, pixelSize);
        if (!f) return -1;
        if (utf8.empty()) return 0;
        int w = 0, h = 0;
        if (TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) return -1;
        return w;
    }

    int lineHeight(const std::string& fontPath, int pixelSize) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        TTF_Font* f = font(fontPath, pixelSize);
        return f ? lineSkip(f) : -1;
    }

    bool render(const std::string& fontPath, int pixelSize, const std::string& utf8, Image& out) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        TTF_Font* f = font(fontPath, pixelSize);
        if (!f) return false;
        int height = lineSkip(f);
        if (utf8.empty()) {
            // Nothing to draw: a zero-width line of the right height.
            out = Image();
            out.height = height;
            return true;
        }
        if (!m_glyphs) {
            // The line's size exactly as rendering would give it (SDL_ttf sizes a rendered line
            // by the same measure), with blank pixels: nothing is rasterised.
            int w = 0, h = 0;
            if (TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0 || w <= 0) return false;
            Image img;
            img.width = w;
            img.height = height;
            img.rgba.assign(static_cast<size_t>(w) * height * 4, 0);
            out = std::move(img);
            return true;
        }
        // Drawn in white, so the shape of the glyphs is carried by the alpha channel.
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
        if (!glyphs) {
            logOnce(("ttf-render:" + fontPath).c_str(), "fonts: cannot render with '%s': %s",
                    fontPath.c_str(), TTF_GetError());
            return false;
        }
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(glyphs);
        if (!rgba) return false;
        Image img;
        img.width = rgba->w;
        img.height = height;
        // Zero-filled, so rows the surface does not reach stay transparent: with 30 surface rows
        // and a line height of 34, the last 4 are blank.
        img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
        // The surface is as tall as ascent + descent, which may differ from the line skip; the
        // line keeps its top where the glyphs' top is.
        int rows = std::min(rgba->h, height);
        SDL_LockSurface(rgba);
        // Copied row by row because the surface's pitch may be larger than four bytes per pixel
        // times the width.
        for (int y = 0; y < rows; ++y)
            std::memcpy(img.pixel(0, y),
                        static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                        static_cast<size_t>(img.width) * 4);
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        // The caller's image is replaced only here, so a failed render leaves it as it was.
        out = std::move(img);
        return true;
    }

private:
    struct Entry {
        TTF_Font* font = nullptr;  // null: the file could not be opened
        uint64_t lastUse = 0;
    };
    // Labels that animate their size would open a font per size; keep the recent ones.
    static constexpr size_t kMaxFonts = 48;

    // Takes the larger of the two so that glyphs taller than the font's line skip are not cut: a
    // skip of 27 and a height of 30 give 30. It is at least 1.
    static int lineSkip(TTF_Font* f) { return std::max(1, std::max(TTF_FontLineSkip(f), TTF_FontHeight(f))); }

    // The caller must hold m_mutex, and may use the pointer only while holding it, because a later
    // lookup can evict and close the font. Sizes are clamped before the key is made, so 0 and 1
    // share an entry, as do 1024 and 5000.
    TTF_Font* font(const std::string& path, int pixelSize) {
        if (!m_ready || path.empty()) return nullptr;
        pixelSize = std::clamp(pixelSize, 1, 1024);
        auto key = std::make_pair(path, pixelSize);
        auto it = m_fonts.find(key);
        if (it != m_fonts.end()) {
            it->second.lastUse = ++m_clock;
            return it->second.font;
        }
        if (m_fonts.size() >= kMaxFonts) evictOldest();
        // A collection holds several faces; the first is the regular one.
        TTF_Font* f = endsWithIgnoreCase(path, ".ttc") ? TTF_OpenFontIndex(path.c_str(), pixelSize, 0)
                                                       : TTF_OpenFont(path.c_str(), pixelSize);
        if (!f)
            logOnce(("ttf-open:" + path).c_str(), "fonts: cannot open '%s': %s", path.c_str(),
                    TTF_GetError());
        // A null font is stored too, and takes up one of the slots. Once evicted, that path and
        // size are tried again on the next request.
        m_fonts[key] = Entry{f, ++m_clock};
        return f;
    }

    // Needs a non-empty cache, which the size check in font() guarantees. The scan is linear, over
    // no more than kMaxFonts entries.
    void evictOldest() {
        auto oldest = m_fonts.begin();
        for (auto it = m_fonts.begin(); it != m_fonts.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        if (oldest->second.font) TTF_CloseFont(oldest->second.font);
        m_fonts.erase(oldest);
    }

    bool m_ready;
    bool m_glyphs;
    std::mutex m_mutex;
    std::map<std::pair<std::string, int>, Entry> m_fonts;
    // Counts lookups instead of reading time, so no two entries carry the same lastUse.
    uint64_t m_clock = 0;
};

}  // namespace

std::unique_ptr<FontRasterizer> createSdlFontRasterizer(bool glyphs) {
    return std::make_unique<SdlFontRasterizer>(glyphs);
}

}  // namespace bamboo
