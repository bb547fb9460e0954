/*
 * Picks the headless or the SDL backend from the options, then gives it an audio device to match
 * and a font rasteriser, both owned by the backend from then on.
 */
#include "bamboo/backend/BackendFactory.h"

#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/backend/headless/RecordingAudioDevice.h"
#include "bamboo/backend/sdl/SdlAudioDevice.h"
#include "bamboo/backend/sdl/SdlBackend.h"
#include "bamboo/backend/sdl/SdlFontRasterizer.h"

namespace bamboo {

std::unique_ptr<Backend> createBackend(const BackendOptions& options, std::string* error) {
    std::unique_ptr<Backend> backend;
    if (options.headless) {
        backend = std::make_unique<HeadlessBackend>(options.width, options.height, options.offscreenDrawing);
        backend->setAudioDevice(createRecordingAudioDevice());
    } else {
        backend = SdlBackend::create(options.width, options.height, options.title, options.offscreenDrawing,
                                     error, options.frameAspectW, options.frameAspectH);
        // Creating the SDL backend can fail, with `error` passed along for the reason. Returning
        // here keeps the device setters below from being called on null.
        if (!backend) return nullptr;
        backend->setAudioDevice(createSdlAudioDevice());
    }
    // Labels are measured and laid out headless too, so both get the real rasteriser.
    backend->setFontRasterizer(createSdlFontRasterizer());
    return backend;
}

}  // namespace bamboo
