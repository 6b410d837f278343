# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_adv_game_files> -DCODE=<viewer_game.ain> -DWORK=<dir>
#       -P run_adv_viewer.cmake
#
# The log viewer's real window: the game of viewer_game.asm runs in tovarrun
# on an X server of the test's own; the screen must show the viewer's text
# (the screen is kept as screen.png).
foreach(var TOVARRUN FILES CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_adv_viewer.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarViewer "${CODE}")
execute_process(COMMAND "${FILES}" xvfb "${game}" "${TOVARRUN}" "${WORK}/screen.png" "${home}"
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 600)
message("${output}${errors}")
if(NOT status EQUAL 0 OR "${output}${errors}" MATCHES "Sanitizer|runtime error:")
  message(FATAL_ERROR "the viewer's window test failed: ${status}\n${output}${errors}")
endif()
fail_on_frame_check("" "${output}${errors}")
