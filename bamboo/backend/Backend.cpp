#include "bamboo/backend/Backend.h"

#include "bamboo/backend/AudioDevice.h"
#include "bamboo/backend/FontRasterizer.h"

namespace bamboo {

Backend::Backend() = default;
Backend::~Backend() = default;

void Backend::setFontRasterizer(std::unique_ptr<FontRasterizer> f) { m_fonts = std::move(f); }
void Backend::setAudioDevice(std::unique_ptr<AudioDevice> a) { m_audio = std::move(a); }

}  // namespace bamboo
