// Feeds arbitrary bytes to the .fnt parser; a font it accepts must also be safe to query.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bamboo/core/BMFontConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bamboo::BMFontConfiguration conf;
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!conf.parse(text, &error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    if (conf.lineHeight() <= 0 || conf.pageCount() <= 0) __builtin_trap();
    for (size_t i = 0; i + 1 < size && i < 64; ++i) {
        if (const bamboo::BMFontChar* c = conf.getChar(data[i])) {
            // Accepted characters lie inside their page.
            if (c->x + c->width > conf.scaleW() || c->y + c->height > conf.scaleH()) __builtin_trap();
            if (c->page < 0 || c->page >= conf.pageCount()) __builtin_trap();
        }
        (void)conf.kerning(data[i], data[i + 1]);
    }
    return 0;
}
