// Cost of laying out and rasterising a TTF label in the shipped faces: a dialog's centred,
// evened-out text, a rank row's name, and a line that mixes the rounded face with the CJK one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bamboo/backend/FontRasterizer.h"
#include "bamboo/backend/sdl/SdlFontRasterizer.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/FontRegistry.h"
#include "bamboo/core/LabelTTF.h"

namespace {

struct Case {
    const char* lang;  // picks the font entry, as the game's language does
    const char* text;
    float boxWidth;  // 0: the text's own width
    bamboo::TextHAlignment align;
};

void layOut(benchmark::State& state, const Case& c) {
    bamboo::FileUtils::getInstance()->setSearchPaths({MOSSBELL_RESOURCES_DIR});
    bamboo::FontRegistry* registry = bamboo::FontRegistry::getInstance();
    registry->reset();
    registry->setLanguage(c.lang);
    const std::vector<std::string> faces = registry->resolveFaces("DroidSans");
    if (faces.empty()) {
        state.SkipWithError("no shipped fonts under " MOSSBELL_RESOURCES_DIR);
        return;
    }
    std::unique_ptr<bamboo::FontRasterizer> fonts = bamboo::createSdlFontRasterizer(true);
    bamboo::Image image;
    for (auto _ : state) {
        if (!bamboo::LabelTTF::renderText(*fonts, faces, 32, c.text, bamboo::Size(c.boxWidth, 0), c.align,
                                          bamboo::TextVAlignment::CENTER, image)) {
            state.SkipWithError("the label could not be drawn");
            return;
        }
        benchmark::DoNotOptimize(image.rgba.data());
    }
}

const Case kDialog{"en", "Could not upload your score. Please try again later.", 410,
                   bamboo::TextHAlignment::CENTER};
const Case kDialogZh{"zh",
                     "\xE4\xB8\x8A\xE4\xBC\xA0\xE5\x88\x86\xE6\x95\xB0\xE5\xA4\xB1\xE8\xB4\xA5\xEF\xBC\x8C"
                     "\xE8\xAF\xB7\xE7\xA8\x8D\xE5\x90\x8E\xE5\x86\x8D\xE8\xAF\x95\xE3\x80\x82",
                     410, bamboo::TextHAlignment::CENTER};  // 上传分数失败，请稍后再试。
const Case kRankName{"en", "Juniper Wolfsbane", 0, bamboo::TextHAlignment::LEFT};
const Case kMixed{"en",
                  "Juniper \xE5\xBC\xA0\xE4\xB8\x89 won \xEF\xBF\xA5"
                  "6",
                  0, bamboo::TextHAlignment::LEFT};  // a Chinese name and a full-width yen

void BM_DialogText(benchmark::State& s) { layOut(s, kDialog); }
void BM_DialogTextChinese(benchmark::State& s) { layOut(s, kDialogZh); }
void BM_RankName(benchmark::State& s) { layOut(s, kRankName); }
void BM_RoundedAndCjkOnOneLine(benchmark::State& s) { layOut(s, kMixed); }

BENCHMARK(BM_DialogText);
BENCHMARK(BM_DialogTextChinese);
BENCHMARK(BM_RankName);
BENCHMARK(BM_RoundedAndCjkOnOneLine);

}  // namespace

BENCHMARK_MAIN();
