# cmake -DTOVARRUN=<tovarrun> -DAINASM=<ainasm> -DFILES=<e2e_sound_game_files> -DWORK=<dir> [-DCUT=1]
#       -P run_sound_game.cmake
#
# The MurrinSoundEngine library in the real runtime, headless and in log mode,
# its mix written to a WAV: every function's answers must appear in the log
# in order, and the WAV must hold the music at full level, then its fade.
# With CUT the sound archive ends halfway through the music: the game runs to
# its end without it, and the log names the archive, the entry and why.
foreach(var TOVARRUN AINASM FILES WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_sound_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_home(E2ESound TovarSound)
set(write_mode write)
if(CUT)
  set(write_mode write-cut)
endif()
execute_process(COMMAND "${FILES}" ${write_mode} "${game}" "${WORK}/sound_game.asm" "${WORK}/expected.txt"
                RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's files were not written: ${written}")
endif()
execute_process(COMMAND "${AINASM}" "${WORK}/sound_game.asm" "${game}/code.ain" RESULT_VARIABLE assembled
                ERROR_VARIABLE assembleErrors)
if(NOT assembled EQUAL 0)
  message(FATAL_ERROR "the game's source does not assemble: ${assembleErrors}")
endif()

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless "TOVAR_AUDIO_WAV=${WORK}/mix.wav" "${TOVARRUN}" -C=1)

if(CUT)
  file(SIZE "${game}/codeSound.qpk" cut_size)
  set(line "${game}/codeSound.qpk: entry tone [(][0-9]+ bytes at byte [0-9]+[)] cannot be read: the file ends at byte ${cut_size}, inside the entry: it is cut short")
  if(NOT all MATCHES "${line}")
    message(FATAL_ERROR "the log does not name the cut archive ('${line}'):\n${all}")
  endif()
  return()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/expect_log_lines.cmake")
tovar_expect_log_lines("${all}" "${WORK}/expected.txt")

execute_process(COMMAND "${FILES}" check "${WORK}/mix.wav" RESULT_VARIABLE checked OUTPUT_VARIABLE report
                ERROR_VARIABLE report)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the mix is not as played: ${report}")
endif()
message(STATUS "${report}")
