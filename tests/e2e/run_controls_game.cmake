# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_controls_game_files> -DCODE=<controls_game.ain> -DWORK=<dir>
#       -P run_controls_game.cmake
#
# The controls without pictures in the real runtime, headless on the virtual
# clock: the frames must show their drawn faces, the log the Scroll messages
# of a held button, a track press and a drag, and the ChangedFlg messages of
# two clicks on the check box.
foreach(var TOVARRUN FILES CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_controls_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarControls "${CODE}")
execute_process(COMMAND "${FILES}" write "${WORK}/input.txt" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the input script was not written: ${written}")
endif()

# One font file serves the text, whatever the machine has installed.
execute_process(COMMAND fc-match -f "%{file}" sans OUTPUT_VARIABLE font RESULT_VARIABLE matched)
if(NOT matched EQUAL 0 OR NOT EXISTS "${font}")
  message(FATAL_ERROR "no font file to pin the text to: '${font}'")
endif()
run_game_checked("" 60 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "TOVAR_INPUT_SCRIPT=${WORK}/input.txt" "TOVAR_FONT_FILE=${font}" "${TOVARRUN}" -C=1)

execute_process(COMMAND "${FILES}" check "${frames}" RESULT_VARIABLE checked ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the frames are not what the game drew:\n${problems}\n${all}")
endif()

# The held next button: one step at the press, one at each key repeat while
# held; the track press jumps to centre the bar on the cursor (rate
# (300 - 124 - 10) / 188 of 90); the drag follows the cursor 100 pixels up
# (100 / 188 of the rate); the check box's two clicks. The horizontal bar,
# with nothing to scroll, reports itself once.
set(expected
    "e2e controls: scroll 23, position 0 of 0"
    "e2e controls: scroll 22, position 5 of 90"
    "e2e controls: scroll 22, position 10 of 90"
    "e2e controls: scroll 22, position 15 of 90"
    "e2e controls: scroll 22, position 79 of 90"
    "e2e controls: scroll 22, position 55 of 90"
    "e2e controls: scroll 22, position 31 of 90"
    "e2e controls: changed 21, flag 1"
    "e2e controls: changed 21, flag 0"
    "e2e controls: finished 1"
    "e2e controls: check box 0")
string(REGEX MATCHALL "e2e controls: [^\n]*" logged "${all}")
if(NOT logged STREQUAL expected)
  string(REPLACE ";" "\n" logged "${logged}")
  message(FATAL_ERROR "the game logged otherwise:\n${logged}")
endif()
