# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_scene3d_game_files> -DCODE=<figure_game.ain> -DREFERENCE=<png>
#       -DWORK=<dir> -P run_figure_game.cmake
#
# The figure of figure_game.asm in the real runtime, headless on the virtual
# clock: the frame of its last pose matches the reference picture, and the
# checks that guard the reference hold (the shadow on the floor, the lit
# side, the texture, the pose changed by the motion); loaded back from the
# parts' save in the same run and after a restart, the scene shows the same
# picture with its motion at the same frame.
foreach(var TOVARRUN FILES CODE REFERENCE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_figure_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarFigure "${CODE}")
execute_process(COMMAND "${FILES}" write-figure "${game}" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's files were not written: ${written}")
endif()

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "${TOVARRUN}" -C=1)
if(all MATCHES "读取失败|失敗")
  message(FATAL_ERROR "the game reported a failure:\n${all}")
endif()
set(first "${all}")
set(frames2 "${WORK}/frames2")
file(MAKE_DIRECTORY "${frames2}")
run_game_checked("restart: " 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames2}"
                 "${TOVARRUN}" -C=1)
set(second "${all}")
set(all "${first}")
if(second MATCHES "读取失败|失敗")
  message(FATAL_ERROR "the restart reported a failure:\n${second}")
endif()
foreach(line "e2e figure: restarted, [0-9]+ words loaded 1" "e2e figure: floor made again 1"
             "e2e figure: restarted pose 9, mode 0 at frame [0-9]+")
  if(NOT second MATCHES "${line}")
    message(FATAL_ERROR "the restart's log does not hold '${line}':\n${second}")
  endif()
endforeach()

foreach(line "e2e figure: scene set 1" "e2e figure: floor made 1" "e2e figure: figure asked 1"
             "e2e figure: loading 0 after" "e2e figure: radius added 1" "e2e figure: motion mode 2"
             "e2e figure: pose 0 at" "e2e figure: pose 9 at" "e2e figure: saved 1" "e2e figure: released 1"
             "e2e figure: loaded 1" "e2e figure: floor made again 1" "e2e figure: reloaded pose 9, mode 0 at"
             "e2e figure: kept")
  string(FIND "${all}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the log does not hold '${line}':\n${all}")
  endif()
endforeach()

file(WRITE "${WORK}/log.txt" "${first}")
file(WRITE "${WORK}/log2.txt" "${second}")
execute_process(COMMAND "${FILES}" check-figure "${frames}" "${WORK}/log.txt" "${REFERENCE}" "${frames2}"
                        "${WORK}/log2.txt" RESULT_VARIABLE checked ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the figure's frames are not what the scene should give:\n${problems}\n${all}")
endif()
