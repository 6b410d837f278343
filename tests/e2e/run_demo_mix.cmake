# cmake -DTOVARRUN=<tovarrun> -DDEMO=<demo game folder> -DCHECK=<e2e_demo_mix_check> -DWORK=<dir> -P run_demo_mix.cmake
#
# Runs the demo game twice on the virtual clock, headless, each time as a
# first run (its own fresh home), with its mix written to a WAV; the two
# files must be the same and hold the music's graded fade-out.
foreach(var TOVARRUN DEMO CHECK WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_demo_mix.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/frame_check.cmake)

file(REMOVE_RECURSE "${WORK}")
foreach(pass 1 2)
  set(home "${WORK}/home${pass}")
  set(run "${WORK}/run${pass}")
  file(MAKE_DIRECTORY "${home}" "${run}")
  file(CHMOD "${run}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config"
                          "XDG_DATA_HOME=${home}/.local/share" "XDG_CACHE_HOME=${home}/.cache"
                          "XDG_RUNTIME_DIR=${run}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual
                          "TOVAR_AUDIO_WAV=${WORK}/mix${pass}.wav" --unset=TOVAR_CODEPAGE "${TOVARRUN}" -C=1
                  WORKING_DIRECTORY "${DEMO}"
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE status
                  TIMEOUT 600)
  if(NOT status EQUAL 0 OR NOT "${output}${errors}" MATCHES "Tovar demo: the end")
    message(FATAL_ERROR "run ${pass}: exit status '${status}'\n${output}${errors}")
  endif()
  fail_on_frame_check("run ${pass}: " "${output}${errors}")
endforeach()

execute_process(COMMAND "${CHECK}" "${WORK}/mix1.wav" "${WORK}/mix2.wav" RESULT_VARIABLE checked
                OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the demo's mix on the virtual clock: ${report}")
endif()
message(STATUS "${report}")
