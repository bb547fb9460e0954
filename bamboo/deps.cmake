# Sprite-sheet frame lists are XML property lists, read with expat.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
target_link_libraries(bamboo PRIVATE PkgConfig::EXPAT)
# Stored settings are JSON (JsonCpp); the HTTP client runs on libcurl.
pkg_check_modules(BAMBOO_JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(BAMBOO_CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(bamboo PRIVATE PkgConfig::BAMBOO_JSONCPP PkgConfig::BAMBOO_CURL)
