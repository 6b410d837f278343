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

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "${TOVARRUN}" -C=1)
if(all MATCHES "读取失败|失敗")
  message(FATAL_ERROR "the game reported a failure:\n${all}")
endif()
# Without a floor a move writes its start; the timing curve with no bend is
# the time itself; past the viewport a pick ray writes nothing (x stays at
# the goal). After the walk: bone 3 of three bones is none; a new shape has
# no bone and no radius, and taking out the middle of three moves the third
# (radius 3, bone 99) to 1; the 256 x 256 picture two materials share counts
# 256 x 256 x 4 x 1.5 once; the effect's key at (1, 2, 3) widened by its
# spawn range gives the box (0, 1, 2) to (2, 3, 4). Each line whole.
foreach(line "e2e walk: scene set 1" "e2e walk: no floor: height 0, move 0, route 0"
             "e2e walk: the move stayed at 1000 2000 3000" "e2e walk: points before a search 1, 0 left"
             "e2e walk: timing curve 300" "e2e walk: instance 0 loaded 1" "e2e walk: instance 1 loaded 1"
             "e2e walk: instance 2 loaded 1" "e2e walk: route 1" "e2e walk: route from the hole 0, 0 points"
             "e2e walk: pick ray past the viewport 0, x still 2000"
             "e2e walk: instance 3 of kind 11 loaded 1" "e2e walk: instance 4 of kind 10 loaded 1"
             "e2e walk: instance 5 of kind 8 loaded 1" "e2e walk: bones 3, angle min of bone 2 1, of bone 3 0"
             "e2e walk: shape added 1, bone -1, radius 0" "e2e walk: three shapes set 1"
             "e2e walk: middle shape removed 1, 2 left, radii 1000 3000, bone 99"
             "e2e walk: texture memory 393216" "e2e walk: effect bounds 1, 0 1000 2000 to 2000 3000 4000")
  string(FIND "${all}" "${line}\n" found)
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
