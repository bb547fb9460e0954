# Sprite-sheet frame lists are XML property lists, read with expat.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
target_link_libraries(bamboo_core PRIVATE PkgConfig::EXPAT)
# Stored settings are JSON (JsonCpp); the HTTP client runs on libcurl.
pkg_check_modules(BAMBOO_JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(BAMBOO_CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(bamboo_services PRIVATE PkgConfig::BAMBOO_JSONCPP PkgConfig::BAMBOO_CURL)
# The window backend asks an X server whether it renders directly (X11 is optional).
pkg_check_modules(BAMBOO_X11 IMPORTED_TARGET x11)
if(BAMBOO_X11_FOUND)
  target_link_libraries(bamboo_backend PRIVATE PkgConfig::BAMBOO_X11)
  target_compile_definitions(bamboo_backend PRIVATE BAMBOO_HAVE_X11)
endif()
# Sheets decode straight into their textures through libpng's simplified reader.
pkg_check_modules(BAMBOO_PNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(bamboo_backend PRIVATE PkgConfig::BAMBOO_PNG)
