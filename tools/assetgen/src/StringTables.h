#pragma once
#include <map>
#include <string>

namespace assetgen {

// The texts of one language by key, ordered by key.
using StringTable = std::map<std::string, std::string>;

// The string table of `lang` ("en" or "zh"); every key the game looks up is present.
StringTable stringTable(const std::string& lang);

// Writes the table as one UTF-8 JSON object to string_<lang>.txt in outDir.
bool writeStringTable(const std::string& lang, const std::string& outDir, std::string& error);

}  // namespace assetgen
