# Save file and string tables are JSON, read and written with JsonCpp.
pkg_check_modules(MOSSBELL_JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
get_target_property(_mossbell_game_type mossbell_game TYPE)
if(_mossbell_game_type STREQUAL "INTERFACE_LIBRARY")
  target_link_libraries(mossbell_game INTERFACE PkgConfig::MOSSBELL_JSONCPP)
else()
  target_link_libraries(mossbell_game PUBLIC PkgConfig::MOSSBELL_JSONCPP)
endif()
