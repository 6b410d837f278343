# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_flat_game_files> -DCODE=<flat_game.ain> -DWORK=<dir>
#       -P run_flat_game.cmake
#
# Flat animations on parts in the real runtime, headless on the virtual
# clock: the game of flat_game.asm plays the playback scene with its sounds,
# keeps it through the GUI state, and shows frame 40 of the particle scene
# stepped and sought. The frames, the mix and the log must say so.
foreach(var TOVARRUN FILES CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_flat_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarFlat "${CODE}")
execute_process(COMMAND "${FILES}" write "${game}" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's files were not written: ${written}")
endif()

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "TOVAR_AUDIO_WAV=${WORK}/mix.wav" "${TOVARRUN}" -C=1)
file(WRITE "${WORK}/log.txt" "${all}")

execute_process(COMMAND "${FILES}" check "${frames}" "${WORK}/mix.wav" "${WORK}/log.txt" RESULT_VARIABLE checked
                ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the run is not what the game played:\n${problems}\n${all}")
endif()
