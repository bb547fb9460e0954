# Save file and string tables are JSON, read and written with JsonCpp.
pkg_check_modules(MOSSBELL_JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
get_target_property(_mossbell_game_type mossbell_game TYPE)
if(_mossbell_game_type STREQUAL "INTERFACE_LIBRARY")
  target_link_libraries(mossbell_game INTERFACE PkgConfig::MOSSBELL_JSONCPP)
else()
  target_link_libraries(mossbell_game PUBLIC PkgConfig::MOSSBELL_JSONCPP)
endif()
# Replays are zlib streams.
find_package(ZLIB REQUIRED)
if(_mossbell_game_type STREQUAL "INTERFACE_LIBRARY")
  target_link_libraries(mossbell_game INTERFACE ZLIB::ZLIB)
else()
  target_link_libraries(mossbell_game PUBLIC ZLIB::ZLIB)
endif()
# The versus messages (fight_proto) and their framing (versus_wire) are built in Fight/; the
# versus server links them too.
add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/Fight)
if(_mossbell_game_type STREQUAL "INTERFACE_LIBRARY")
  target_link_libraries(mossbell_game INTERFACE versus_wire)
else()
  target_link_libraries(mossbell_game PUBLIC versus_wire)
endif()
