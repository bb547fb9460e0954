#pragma once
#include <string>

#include "Sheet.h"

namespace assetgen {

// Writes a contact sheet of `sheet` to `path`: every frame on a checkerboard with its name and size
// underneath; frames larger than 420 px are shown reduced. Returns false with a message on failure.
bool writeContactSheet(const SheetSpec& sheet, const std::string& path, std::string& error);

}  // namespace assetgen
