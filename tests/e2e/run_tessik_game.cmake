# cmake -DTOVARRUN=<tovarrun> -DCODE=<tessik_game.ain> -DWORK=<dir> -P run_tessik_game.cmake
#
# The TessikModelEngine library in the real runtime, headless and in log
# mode: both of the script's questions are answered, and answered true.
foreach(var TOVARRUN CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_tessik_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarTessik "${CODE}")

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless "${TOVARRUN}" -C=1)

string(REGEX MATCHALL "tessik e2e: [a-z ]+" answers "${all}")
if(NOT answers STREQUAL "tessik e2e: every model is ready;tessik e2e: every model is ready")
  message(FATAL_ERROR "the answers in the log: '${answers}'\n${all}")
endif()
