# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_controls_game_files> -DCODE=<menu_game.ain> -DWORK=<dir>
#       -P run_menu_game.cmake
#
# The whole menu in the real runtime, headless on the virtual clock with a
# pinned font: the frames show every control in place and what the input
# did to them, the frame after the load of the saved GUI state equals the
# one before the save; the log holds the messages the input raised, in
# their frames, and everything read back after the load as it was before
# the save.
foreach(var TOVARRUN FILES CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_menu_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarMenu "${CODE}")
execute_process(COMMAND "${FILES}" menu-write "${WORK}/input.txt" RESULT_VARIABLE written)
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
string(REGEX MATCH "e2e menu: saved 1 after frame ([0-9]+)" saved "${all}")
if(NOT saved)
  message(FATAL_ERROR "the game did not save its state:\n${all}")
endif()
execute_process(COMMAND "${FILES}" menu-check "${frames}" "${CMAKE_MATCH_1}" RESULT_VARIABLE checked
                ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the frames are not what the game drew:\n${problems}\n${all}")
endif()

# Frame n runs about n x 16 ms into the game (messages: 4 MouseClick with
# its x, 21 Scroll with the position, 22 Changed, 23 ChangedFlg with its
# flag, 25 Selected with the index, 26 Fixed, 30 Closing; user ids -1 but
# for the buttons). At the set-up: the first check box checked, the spin
# box's value and the slider's position set. The pointer onto "Options"
# (frame 20): its MouseEnter the last of the update's four messages; its
# click with user id 2. Row 3 clicked: Selected (3) before the list's
# MouseClick. "abc" typed in the frame Enter comes up: Changed, Fixed one
# update later. The spin box's up button pressed (frame 121): the text box
# losing the focus fixes its text, the box steps 1.50 to 1.75 (Fixed, then
# Changed), its click on the release. The slider's bar dragged 60 pixels in
# two moves: Scroll 37 and 49 (rate 0.5); the spin box losing the focus to
# it fixes its text. The form's close button: Closing in the click's update
# while the form still shows, hidden after the next. Of the load, the spin
# box alone reports something: Changed at its first update, as a loaded
# spin box whose value is not 0 does. Once the user component's number went
# back to the pool with the rest, the pool gives it out again; the load
# takes it back. The call past the table fails (the line after it is never
# logged).
set(expected
    "e2e menu: message 23 from 31 id -1 with 0, 1 at 1"
    "e2e menu: message 22 from 60 id -1 with 0, 0 at 1"
    "e2e menu: message 21 from 70 id -1 with 24, 0 at 1"
    "e2e menu: form group tables 1, form 81"
    "e2e menu: MouseEnter from 22 as message 4 of 4 at 20"
    "e2e menu: message 4 from 22 id 2 with 100, 0 at 24"
    "e2e menu: message 25 from 40 id -1 with 3, 0 at 49"
    "e2e menu: message 4 from 40 id -1 with 400, 0 at 49"
    "e2e menu: message 4 from 50 id -1 with 350, 0 at 86"
    "e2e menu: message 22 from 50 id -1 with 0, 0 at 98"
    "e2e menu: message 26 from 50 id -1 with 0, 0 at 99"
    "e2e menu: message 26 from 60 id -1 with 0, 0 at 121"
    "e2e menu: message 26 from 50 id -1 with 0, 0 at 121"
    "e2e menu: message 22 from 60 id -1 with 0, 0 at 121"
    "e2e menu: message 4 from 60 id -1 with 485, 0 at 124"
    "e2e menu: message 26 from 60 id -1 with 0, 0 at 140"
    "e2e menu: message 21 from 70 id -1 with 37, 0 at 145"
    "e2e menu: message 21 from 70 id -1 with 49, 0 at 151"
    "e2e menu: message 4 from 81 id -1 with 1090, 0 at 174"
    "e2e menu: message 30 from 81 id -1 with 0, 0 at 174"
    "e2e menu: form shown 0 at 175"
    "e2e menu: text box focused 0, panel focused 1"
    "e2e menu: state 7 set 0 exists 0")
set(state
    "texts Start|Options|Quit|abc|Settings|item 19"
    "list selected 3 top 3 count 20, checked 1 0"
    "component 40 at 300 40 screen 300 40"
    "component 21 at 0 5 screen 40 45"
    "component 22 at 0 35 screen 40 75"
    "component 23 at 0 65 screen 40 105"
    "component 81 at 800 300 screen 800 300"
    "slider rate 0.5000 position 49, spin value 1.7500 digits 2"
    "form shown 0 tables 0, user menu 7"
    "user number 1, next number 2")
foreach(line IN LISTS state)
  list(APPEND expected "e2e menu: state 0 ${line}")
endforeach()
list(APPEND expected "e2e menu: saved 1 after frame 210" "e2e menu: deleted, next number 1, exist 0 0 0" "e2e menu: loaded 1"
     "e2e menu: message 22 from 60 id -1 with 0, 0 at 211")
foreach(line IN LISTS state)
  list(APPEND expected "e2e menu: state 1 ${line}")
endforeach()
string(REGEX MATCHALL "e2e menu: [^\n]*" logged "${all}")
if(NOT logged STREQUAL expected)
  string(REPLACE ";" "\n" logged "${logged}")
  message(FATAL_ERROR "the game logged otherwise:\n${logged}")
endif()
# The refused state is logged by the library; the call past the table is
# reported as a failed call of that function.
foreach(line "PartsEngine.SetPartsCG: state 7 is not one of 0 to 3; the call does nothing"
             "HLL函数名 = PastTheTable")
  string(FIND "${all}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the log does not hold '${line}':\n${all}")
  endif()
endforeach()
