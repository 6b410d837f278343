# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_scene3d_game_files> -DCODE=<particle_game.ain> -DWORK=<dir>
#       -P run_particle_game.cmake
#
# The effect of particle_game.asm in the real runtime, headless on the
# virtual clock, its mix written to a WAV file: each frame shows the
# billboard where the emitter of the logged frame shows, and the mix holds
# the effect's sound from the frame the effect started at, and from its
# beginning once the effect wrapped.
foreach(var TOVARRUN FILES CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_particle_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarParticles "${CODE}")
execute_process(COMMAND "${FILES}" write-particles "${game}" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's files were not written: ${written}")
endif()

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "TOVAR_AUDIO_WAV=${WORK}/mix.wav" "${TOVARRUN}" -C=1)
if(all MATCHES "读取失败|失敗")
  message(FATAL_ERROR "the game reported a failure:\n${all}")
endif()
foreach(line "e2e particles: scene set 1" "e2e particles: instance 0" "e2e particles: effect loaded 1"
             "e2e particles: playing from frame 15 1")
  string(FIND "${all}" "${line}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the log does not hold '${line}':\n${all}")
  endif()
endforeach()

file(WRITE "${WORK}/log.txt" "${all}")
execute_process(COMMAND "${FILES}" check-particles "${frames}" "${WORK}/log.txt" "${WORK}/mix.wav"
                RESULT_VARIABLE checked ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the effect is not what the scene should give:\n${problems}\n${all}")
endif()
