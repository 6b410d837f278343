# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_controls_game_files> -DCODE=<text_game.ain> -DWORK=<dir>
#       [-DXVFB=ON] -P run_text_game.cmake
#
# The text boxes in the real runtime, headless on the virtual clock, typed
# into through the input script's text and composition lines: the log must
# hold the Changed and Fixed messages in their frames and both texts as the
# expected code-page bytes; the frames the caret's blink, the selection, the
# vertical bar and a wheel notch.
foreach(var TOVARRUN FILES CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_text_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarText "${CODE}")

# One font file with Chinese glyphs serves the text, whatever else the machine
# has installed.
execute_process(COMMAND fc-match -f "%{file}" "sans:lang=zh-cn" OUTPUT_VARIABLE font RESULT_VARIABLE matched)
if(NOT matched EQUAL 0 OR NOT EXISTS "${font}")
  message(FATAL_ERROR "no font file to pin the text to: '${font}'")
endif()

# -DXVFB=ON: the box in a real window (the screen is kept as screen.png).
if(XVFB)
  execute_process(COMMAND "${FILES}" text-xvfb "${game}" "${TOVARRUN}" "${font}" "${WORK}/screen.png" "${home}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 600)
  message("${output}${errors}")
  if(NOT status EQUAL 0 OR "${output}${errors}" MATCHES "Sanitizer|runtime error:")
    message(FATAL_ERROR "the text box's window test failed: ${status}\n${output}${errors}")
  endif()
  return()
endif()

execute_process(COMMAND "${FILES}" text-write "${WORK}/input.txt" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the input script was not written: ${written}")
endif()

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "TOVAR_INPUT_SCRIPT=${WORK}/input.txt" "TOVAR_FONT_FILE=${font}" "${TOVARRUN}" -C=1)

execute_process(COMMAND "${FILES}" text-check "${frames}" RESULT_VARIABLE checked ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the frames are not what the game drew:\n${problems}\n${all}")
endif()

# Frame n runs about n x 16 ms into the game. The single-line box: "Hello"
# (frame 25); the Backspace under the composition changes nothing; the
# committed Chinese text (39); the paste at the end (74); the last typed
# character in the frame where Enter comes up: Changed (84), Fixed one
# update later (85); Fixed again when the click on the other box takes the
# focus (95). The multi-line box: each line typed and each Enter (a line
# feed, never Fixed), the paste (177) and the character typed a line up
# (191). Then both texts as the expected code-page bytes.
set(expected
    "e2e text: changed 30 at 25"
    "e2e text: changed 30 at 39"
    "e2e text: changed 30 at 74"
    "e2e text: changed 30 at 84"
    "e2e text: fixed 30 at 85"
    "e2e text: fixed 30 at 95")
foreach(frame 100 102 107 109 113 115 119 121 125 127 132 134 138 140 144 146 150 152 157 159 163 165 169 177 191)
  list(APPEND expected "e2e text: changed 31 at ${frame}")
endforeach()
list(APPEND expected
     "e2e text: single Hello你好o你!"
     "e2e text: single as expected 1"
     "e2e text: multi as expected 1")
string(REGEX MATCHALL "e2e text: [^\n]*" logged "${all}")
if(NOT logged STREQUAL expected)
  string(REPLACE ";" "\n" logged "${logged}")
  message(FATAL_ERROR "the game logged otherwise:\n${logged}")
endif()
