#pragma once
#include <string>
#include <vector>

#include "Sheet.h"

namespace assetgen {

// The two languages every worded image is drawn in.
const std::vector<std::string>& languages();

// Every sprite sheet the game loads, with all of its frames, in a fixed order.
std::vector<SheetSpec> allSheets();

}  // namespace assetgen
