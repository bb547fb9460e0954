# Compiles a file holding one #include "HEADER" with the directories in INCLUDES. EXPECT is
# "found" (it must compile) or "hidden" (it must fail because the header does not exist, not
# for any other reason). The file sits in WORK, where no bamboo/ folder is beside it.
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/probe.cpp "#include \"${HEADER}\"\n")
set(flags)
foreach(dir ${INCLUDES})
  list(APPEND flags -I${dir})
endforeach()
execute_process(COMMAND ${COMPILER} -std=c++17 -fsyntax-only ${flags} ${WORK}/probe.cpp
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "found")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} should compile with ${INCLUDES}:\n${err}")
  endif()
elseif(EXPECT STREQUAL "hidden")
  if(rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} is reachable through ${INCLUDES}")
  endif()
  # GCC: "HEADER: No such file or directory"; clang: "'HEADER' file not found".
  string(REGEX MATCH "${HEADER}'?(: No such file| file not found)" missing "${err}")
  if(NOT missing)
    message(FATAL_ERROR "${HEADER} failed to compile for another reason:\n${err}")
  endif()
else()
  message(FATAL_ERROR "EXPECT is found or hidden, not '${EXPECT}'")
endif()
