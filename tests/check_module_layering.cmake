# cmake -DSOURCE_DIR=<src> -DTEST_DIR=<tests> -P check_module_layering.cmake
#
# The source modules stack in one order: a module includes its own headers
# and those of the modules below it, never one above, so that each can be
# built and tested without the ones on top of it. A module of several
# concerns lists its folders in their own order (the pictures module's
# decoders and pixel operations sit below its manager, its text and sprites
# above). A module's tests live in the mirrored folder under tests/ and keep
# to the same order, so that a test of a lower folder never needs a higher one.
cmake_policy(SET CMP0057 NEW)
set(order
    platform foundation vm exdata debugger/debugfile graphics
    cg/graph cg/codecs cg/manager cg/text cg/sprites
    sound video scene3d
    parts/core parts/sprites parts/construction parts/flat parts/controls parts/script
    adv debugger/host shell)

set(violations "")
set(above ${order})
foreach(module IN LISTS order)
  list(REMOVE_AT above 0)
  if(NOT above)
    break()
  endif()
  list(JOIN above "|" above_pattern)
  set(files "")
  foreach(root IN ITEMS "${SOURCE_DIR}" "${TEST_DIR}")
    if(root AND IS_DIRECTORY "${root}/${module}")
      file(GLOB_RECURSE found "${root}/${module}/*.h" "${root}/${module}/*.cpp" "${root}/${module}/*.inl")
      list(APPEND files ${found})
    endif()
  endforeach()
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^#include \"(${above_pattern})/")
    foreach(line IN LISTS lines)
      list(APPEND violations "${file}: ${line}")
    endforeach()
  endforeach()
endforeach()

# Every folder of a layered module is one of the listed ones, so that a new
# folder cannot slip past the check by being absent from the order.
foreach(module IN ITEMS cg parts debugger)
  if(IS_DIRECTORY "${SOURCE_DIR}/${module}")
    file(GLOB entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${module}/*")
    foreach(entry IN LISTS entries)
      if(NOT entry IN_LIST order)
        list(APPEND violations "${entry}: not in the module order")
      endif()
    endforeach()
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "modules include modules above them:\n  ${text}")
endif()
