# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_scene3d_game_files> -DCODE=<walk_game.ain> -DWORK=<dir>
#       -P run_walk_game.cmake
#
# The walk of walk_game.asm in the real runtime, headless on the virtual
# clock: the steps its log holds stop at the wall, slide into the corner and
# follow the route round the hole, and each frame shows the character where
# the step put it.
foreach(var TOVARRUN FILES CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_walk_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarWalk "${CODE}")
execute_process(COMMAND "${FILES}" write-walk "${game}" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's files were not written: ${written}")
endif()

run_game_checked("" 80 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "${TOVARRUN}" -C=1)
if(all MATCHES "读取失败|失敗")
  message(FATAL_ERROR "the game reported a failure:\n${all}")
endif()
# Without a floor a move writes its start; the timing curve with no bend is
# the time itself; past the viewport a pick ray writes nothing (x stays at
# the goal).
foreach(line "e2e walk: scene set 1" "e2e walk: no floor: height 0, move 0, route 0"
             "e2e walk: the move stayed at 1000 2000 3000" "e2e walk: points before a search 1, 0 left"
             "e2e walk: timing curve 300" "e2e walk: instance 0 loaded 1" "e2e walk: instance 1 loaded 1"
             "e2e walk: instance 2 loaded 1" "e2e walk: route 1" "e2e walk: route from the hole 0, 0 points"
             "e2e walk: pick ray past the viewport 0, x still 2000")
  string(FIND "${all}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the log does not hold '${line}':\n${all}")
  endif()
endforeach()

file(WRITE "${WORK}/log.txt" "${all}")
execute_process(COMMAND "${FILES}" check-walk "${frames}" "${WORK}/log.txt" RESULT_VARIABLE checked
                ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the walk is not what the scene should give:\n${problems}\n${all}")
endif()
