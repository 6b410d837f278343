# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_controls_game_files> -DCODE=<controls_game.ain> -DWORK=<dir>
#       -P run_controls_game.cmake
#
# The controls in the real runtime, headless on the virtual clock: the
# frames must show the drawn faces of the controls without pictures, the
# state pictures of a CG-look and a flat-look button, the message window's
# reveal, mark and reloaded text; the log the Scroll messages of a held
# button, a track press and a drag, the ChangedFlg messages of two clicks on
# the check box, the pictured buttons' hover and click messages, and the
# Created messages.
foreach(var TOVARRUN FILES CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_controls_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarControls "${CODE}")
execute_process(COMMAND "${FILES}" write "${game}" "${WORK}/input.txt" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the input script was not written: ${written}")
endif()

# One font file serves the text, whatever the machine has installed.
execute_process(COMMAND fc-match -f "%{file}" sans OUTPUT_VARIABLE font RESULT_VARIABLE matched)
if(NOT matched EQUAL 0 OR NOT EXISTS "${font}")
  message(FATAL_ERROR "no font file to pin the text to: '${font}'")
endif()
run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "TOVAR_INPUT_SCRIPT=${WORK}/input.txt" "TOVAR_FONT_FILE=${font}" "${TOVARRUN}" -C=1)

execute_process(COMMAND "${FILES}" check "${frames}" RESULT_VARIABLE checked ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the frames are not what the game drew:\n${problems}\n${all}")
endif()

# Every control raises Created once, at its first frame, and none after
# the GUI state is loaded. The held next button: one step at the press, one
# at each key repeat while held; the track press jumps to centre the bar on
# the cursor (rate (300 - 124 - 10) / 188 of 90); the drag follows the
# cursor 100 pixels up (100 / 188 of the rate); the check box's two clicks.
# The horizontal bar, with nothing to scroll, reports itself once. The
# pictured buttons (events 0 MouseEnter, 6 MouseOnCursor, 2 MouseLeave,
# 4 MouseClick; MouseOnCursor comes every frame, so a repeated line is
# counted once; a frame's MouseEnter is listed after its other messages):
# each entered, clicked and left; the CG-look one once more while disabled,
# its click dropped.
set(expected
    "e2e controls: created 20"
    "e2e controls: created 21"
    "e2e controls: created 22"
    "e2e controls: scroll 23, position 0 of 0"
    "e2e controls: created 23"
    "e2e controls: created 24"
    "e2e controls: created 25"
    "e2e controls: created 26"
    "e2e controls: scroll 22, position 5 of 90"
    "e2e controls: scroll 22, position 10 of 90"
    "e2e controls: scroll 22, position 15 of 90"
    "e2e controls: scroll 22, position 79 of 90"
    "e2e controls: scroll 22, position 55 of 90"
    "e2e controls: scroll 22, position 31 of 90"
    "e2e controls: changed 21, flag 1"
    "e2e controls: changed 21, flag 0"
    "e2e controls: finished 1"
    "e2e controls: button 25, event 6"
    "e2e controls: button 25, event 0"
    "e2e controls: button 25, event 6"
    "e2e controls: button 25, event 4"
    "e2e controls: button 25, event 6"
    "e2e controls: button 25, event 2"
    "e2e controls: button 26, event 6"
    "e2e controls: button 26, event 0"
    "e2e controls: button 26, event 6"
    "e2e controls: button 26, event 4"
    "e2e controls: button 26, event 6"
    "e2e controls: button 26, event 2"
    "e2e controls: button 25, event 6"
    "e2e controls: button 25, event 0"
    "e2e controls: button 25, event 6"
    "e2e controls: button 25, event 2"
    "e2e controls: saved 1"
    "e2e controls: loaded 1"
    "e2e controls: check box 0")
string(REGEX MATCHALL "e2e controls: [^\n]*" lines "${all}")
set(logged)
set(previous "")
foreach(line IN LISTS lines)
  if(NOT line STREQUAL previous)
    list(APPEND logged "${line}")
  endif()
  set(previous "${line}")
endforeach()
if(NOT logged STREQUAL expected)
  string(REPLACE ";" "\n" logged "${logged}")
  message(FATAL_ERROR "the game logged otherwise:\n${logged}")
endif()
