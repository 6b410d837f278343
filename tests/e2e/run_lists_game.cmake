# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_controls_game_files> -DCODE=<lists_game.ain> -DWORK=<dir>
#       -P run_lists_game.cmake
#
# The list box, the layout box and the radio button box in the real runtime,
# headless on the virtual clock: the log must hold the list's Selected before
# its MouseClick, the radio button box's Changed after the click on its
# second member, the first member unchecked, and the buttons where the
# layout put them; the frames the selection, the rows moved by a wheel notch
# with the selection following, one check mark and the laid-out buttons.
foreach(var TOVARRUN FILES CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_lists_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarLists "${CODE}")
execute_process(COMMAND "${FILES}" lists-write "${WORK}/input.txt" RESULT_VARIABLE written)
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

execute_process(COMMAND "${FILES}" lists-check "${frames}" RESULT_VARIABLE checked ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the frames are not what the game drew:\n${problems}\n${all}")
endif()

# Frame n runs about n x 16 ms into the game (messages: 4 MouseClick with
# its x, 22 Changed, 23 ChangedFlg with its flag, 25 Selected with the
# index). The first check box checked at the set-up; the click on row 3
# (frame 23): Selected (3) before the list's MouseClick; the click on the
# second check box (frame 85): its MouseClick, Changed on the radio button
# box, the first check box unchecked and the second checked. The wheel
# notch toward the user moved the top from 0 to 3. The layout box's
# buttons: 5, 25 and 45 below its top, the fourth at the top of a second
# column one button width to the right; its size the two columns' width by
# the padding and the first column's height.
set(expected
    "e2e lists: message 23 from 51 with 0, 1 at 0"
    "e2e lists: message 25 from 40 with 3, 0 at 23"
    "e2e lists: message 4 from 40 with 150, 0 at 23"
    "e2e lists: message 4 from 52 with 508, 0 at 85"
    "e2e lists: message 22 from 50 with 0, 0 at 85"
    "e2e lists: message 23 from 51 with 0, 0 at 85"
    "e2e lists: message 23 from 52 with 0, 1 at 85"
    "e2e lists: list selected 3 top 3"
    "e2e lists: checked 0 1"
    "e2e lists: button 61 at 0 5 screen 700 105"
    "e2e lists: button 62 at 0 25 screen 700 125"
    "e2e lists: button 63 at 0 45 screen 700 145"
    "e2e lists: button 64 at 80 5 screen 780 105"
    "e2e lists: layout size 160 65")
string(REGEX MATCHALL "e2e lists: [^\n]*" logged "${all}")
if(NOT logged STREQUAL expected)
  string(REPLACE ";" "\n" logged "${logged}")
  message(FATAL_ERROR "the game logged otherwise:\n${logged}")
endif()
