# cmake -DTOVARRUN=<tovarrun> -DCODE=<persist_game.ain> -DWORK=<dir> -P run_persist_game.cmake
#
# The persistent libraries in the real runtime, headless and in log mode: the
# game of persist_game.asm runs twice in a generated game folder. The first
# run leaves its values, restarts and finds them; the second run finds them
# again, and the files are in the save folder as the formats have them. A
# third run finds the common data damaged: the game starts afresh, and the
# damaged file is kept aside, not written over.
foreach(var TOVARRUN CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_persist_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarPersist "${CODE}")
set(saves "${home}/Documents/Brimwell/E2EGame/SaveData")

function(run_game label)
  run_game_checked("${label}: " 600 "${game}" TOVAR_BACKEND=headless "${TOVARRUN}" -C=1)
  set(run_output "${all}" PARENT_SCOPE)
endfunction()

function(expect_in text)
  foreach(pattern IN LISTS ARGN)
    if(NOT text MATCHES "${pattern}")
      message(FATAL_ERROR "the output does not hold '${pattern}':\n${text}")
    endif()
  endforeach()
endfunction()

set(later "e2e persist: a later start" "e2e persist: message 0 was read" "e2e persist: the pass number is kept"
          "e2e persist: the record is 42")
run_game("first run")
expect_in("${run_output}" "e2e persist: first start.*e2e persist: a later start" ${later})
if(run_output MATCHES "went on after the restart|did not load|read by mistake|saved the count")
  message(FATAL_ERROR "first run:\n${run_output}")
endif()
foreach(name CommonSystemData.sav MsgSkip.msk register.psr records.vsf)
  if(NOT EXISTS "${saves}/${name}")
    message(FATAL_ERROR "${saves}/${name} is missing\n${run_output}")
  endif()
endforeach()
file(READ "${game}/note.txt" note HEX)
if(NOT note STREQUAL "610d0a62")
  message(FATAL_ERROR "note.txt holds ${note}")
endif()
# Two messages: one byte of bits, message 0 read; no name records.
file(READ "${saves}/MsgSkip.msk" marks HEX)
if(NOT marks STREQUAL "4d534b00000000000002000000010000008000000000")
  message(FATAL_ERROR "MsgSkip.msk holds ${marks}")
endif()
file(READ "${saves}/records.vsf" records HEX)
if(NOT records STREQUAL "5653460000000000012a000000")
  message(FATAL_ERROR "records.vsf holds ${records}")
endif()

run_game("second run")
expect_in("${run_output}" ${later} "e2e persist: the end of the last game saved the count")
if(run_output MATCHES "first start|did not load|read by mistake")
  message(FATAL_ERROR "second run:\n${run_output}")
endif()

file(READ "${saves}/CommonSystemData.sav" common HEX)
string(LENGTH "${common}" common_digits)
math(EXPR cut_digits "${common_digits} - 8")
string(SUBSTRING "${common}" 0 ${cut_digits} damaged)
write_hex_file("${saves}/CommonSystemData.sav" "${damaged}")
run_game("run over a damaged file")
expect_in("${run_output}" "e2e persist: the common data did not load" "e2e persist: first start.*e2e persist: a later start"
          "CommonSystemData.sav[^\n]*CommonSystemData.sav.broken")
file(READ "${saves}/CommonSystemData.sav.broken" aside HEX)
if(NOT aside STREQUAL damaged)
  message(FATAL_ERROR "CommonSystemData.sav.broken holds ${aside}, not the damaged ${damaged}\n${run_output}")
endif()
