# cmake -DTOVARRUN=<tovarrun> -DCODE=<present_game.ain> -DWORK=<dir> -P run_present_game.cmake
#
# tovarrun paints through its main view: the game of present_game.asm draws
# nothing and presents three frames, each written as a picture of the view's
# size.
foreach(var TOVARRUN CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_present_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarView "${CODE}")

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless "TOVAR_FRAME_DIR=${frames}" "${TOVARRUN}" -C=1)

file(GLOB written RELATIVE "${frames}" "${frames}/*.png")
list(SORT written)
if(NOT written STREQUAL "frame-000001.png;frame-000002.png;frame-000003.png")
  message(FATAL_ERROR "frames written: '${written}'\n${all}")
endif()
# The width and the height of the picture's header: 1280 x 720.
file(READ "${frames}/frame-000003.png" header OFFSET 16 LIMIT 8 HEX)
if(NOT header STREQUAL "00000500000002d0")
  message(FATAL_ERROR "the frame is not 1280 x 720: ${header}")
endif()
