# cmake -DTOVARRUN=<tovarrun> -DDEBUGINFO=<debuginfo> -DFILES=<e2e_cg_game_files> -DCODE=<cg_game.ain>
#       -DCASE=plain|debug -DWORK=<dir> -P run_cg_game.cmake
#
# The CGManager library in the real runtime, headless and in log mode: the
# game of cg_game.asm asks for pictures of a generated game folder (its CG
# archive, its debug CG folders, the save folder) and logs what it learns.
# With debug information beside the code file the debug folders count too.
foreach(var TOVARRUN DEBUGINFO FILES CODE CASE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_cg_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarCG "${CODE}")
execute_process(COMMAND "${FILES}" "${game}" "${home}/Documents/Brimwell/E2EGame/SaveData" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's pictures were not written: ${written}")
endif()
if(CASE STREQUAL "debug")
  execute_process(COMMAND "${DEBUGINFO}" "${CODE}" "${game}/code.DebugA" RESULT_VARIABLE written)
  if(NOT written EQUAL 0)
    message(FATAL_ERROR "debuginfo failed: ${written}")
  endif()
endif()

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless "${TOVARRUN}" -C=1)

# The debug folders hide the archive's face (40 x 40) behind their own
# (12 x 8) and add a picture of their own; without debug mode they are not
# looked at.
if(CASE STREQUAL "debug")
  set(face "exists 1, size 12x8, width 12, height 8")
  set(extra "exists 1, size 9x9, width 9, height 9")
else()
  set(face "exists 1, size 40x40, width 40, height 40")
  set(extra "exists 0, size -1x-1, width 0, height 0")
endif()
set(expected
    "e2e cg: title: exists 1, size 30x20, width 30, height 20"
    "e2e cg: face: ${face}"
    "e2e cg: extra: ${extra}"
    "e2e cg: cut: exists 1, size 151x16, width 151, height 16"
    "e2e cg: save: exists 1, size 7x3, width 7, height 3"
    "e2e cg: escape: exists 0, size -1x-1, width 0, height 0"
    "e2e cg: missing: exists 0, size -1x-1, width 0, height 0")
set(at 0)
foreach(line IN LISTS expected)
  string(FIND "${all}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the log does not hold '${line}':\n${all}")
  endif()
  if(found LESS at)
    message(FATAL_ERROR "'${line}' is out of order:\n${all}")
  endif()
  set(at ${found})
endforeach()
