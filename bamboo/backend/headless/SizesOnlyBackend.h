#pragma once
// The headless backend for a process whose frames nobody sees (the practice rival's board): it
// keeps only each picture's size, read from the file's header, and never decodes, stores or
// draws pixels; labels are measured by the real font rasterizer but not rasterised, and audio
// is silent. The scene graph (sizes, positions, frames, time) is what it is with pictures, so
// the game plays the same. It uses no window or image library, only the font library.
#include <memory>

#include "bamboo/backend/Backend.h"

namespace bamboo {

class SizesOnlyBackend : public Backend {
public:
    SizesOnlyBackend(int width, int height);

    const char* name() const override { return "sizes-only"; }
    bool isHeadless() const override { return true; }
    Size getFrameSize() const override;
    RenderDevice* renderDevice() override { return nullptr; }
    void pollEvents(std::vector<InputEvent>& out) override {}

    bool decodesPixels() const override { return false; }
    // Never decodes: false.
    bool decodeImage(const std::vector<uint8_t>& bytes, Image& out) override;
    bool imageSize(const std::vector<uint8_t>& bytes, int* width, int* height) override;
    // No frame is ever drawn, so there is nothing to save: false.
    bool savePng(const Image& image, const std::string& path) override;

private:
    int m_width, m_height;
};

// A sizes-only backend (0 picks 640 x 1136) with its measuring fonts and silent audio.
std::unique_ptr<Backend> createSizesOnlyBackend(int width = 0, int height = 0);

}  // namespace bamboo
