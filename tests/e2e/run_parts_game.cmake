# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_parts_game_files> -DCODE=<parts_game.ain> -DWORK=<dir>
#       -P run_parts_game.cmake
#
# The PartsEngine library in the real runtime, headless on the virtual clock:
# the game of parts_game.asm shows CGs of its archive as parts, moves one and
# logs the messages of a pointer move and a click; the frames it presented
# must show the parts where it put them, and its log the messages in order.
foreach(var TOVARRUN FILES CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_parts_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarParts "${CODE}")
execute_process(COMMAND "${FILES}" write "${game}" "${WORK}/input.txt" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's files were not written: ${written}")
endif()

# One font file serves the text, whatever the machine has installed.
execute_process(COMMAND fc-match -f "%{file}" sans OUTPUT_VARIABLE font RESULT_VARIABLE matched)
if(NOT matched EQUAL 0 OR NOT EXISTS "${font}")
  message(FATAL_ERROR "no font file to pin the text to: '${font}'")
endif()
run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "TOVAR_INPUT_SCRIPT=${WORK}/input.txt" "TOVAR_FONT_FILE=${font}" "${TOVARRUN}" -C=1)

execute_process(COMMAND "${FILES}" check "${frames}" "${game}" RESULT_VARIABLE checked ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the frames are not what the game drew:\n${problems}\n${all}")
endif()

# The pointer's arrival comes after the other messages of its update (the
# move that the layer itself raised), then the click with the part's number,
# user id and the left button.
set(expected
    "e2e parts: message 1, component 0, user -1, key 0"
    "e2e parts: message 1, component 10, user 77, key 0"
    "e2e parts: message 0, component 10, user 77, key 0"
    "e2e parts: message 4, component 10, user 77, key 1"
    "e2e parts: screen image 1")
set(at 0)
foreach(line IN LISTS expected)
  string(FIND "${all}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the log does not hold '${line}':\n${all}")
  endif()
  if(found LESS at)
    message(FATAL_ERROR "'${line}' is out of order:\n${all}")
  endif()
  set(at ${found})
endforeach()
