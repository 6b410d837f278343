# cmake -DSOURCE_DIR=<src> -P check_module_layering.cmake
#
# The source modules stack in one order: a module includes its own headers
# and those of the modules below it, never one above, so that each can be
# built and tested without the ones on top of it.
set(order platform foundation vm exdata debugger graphics cg sound video shell)

set(violations "")
set(above ${order})
foreach(module IN LISTS order)
  list(REMOVE_AT above 0)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${module}")
    # A module not started yet has nothing to check.
    continue()
  endif()
  if(NOT above)
    break()
  endif()
  list(JOIN above "|" above_pattern)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${module}/*.h" "${SOURCE_DIR}/${module}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^#include \"(${above_pattern})/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
      list(APPEND violations "${relative}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "modules include modules above them:\n  ${text}")
endif()
