# include(sprites_game_folder.cmake) with TOVARRUN FILES RIRIENC CODE WORK set
# (the script's name in NEEDED_BY): the sprites game's folder in WORK, its
# pictures, flat and construction written, its movie encoded, and the font
# file that pins its text numeral; sets game, home, frames and font.
foreach(var TOVARRUN FILES RIRIENC CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${NEEDED_BY} needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarSprites "${CODE}")
file(MAKE_DIRECTORY "${WORK}/movie")
execute_process(COMMAND "${FILES}" write "${game}" "${WORK}/movie" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's files were not written: ${written}")
endif()
set(pictures "")
foreach(i RANGE 7)
  list(APPEND pictures "${WORK}/movie/movie-${i}.png")
endforeach()
execute_process(COMMAND "${RIRIENC}" --fps 10 --pattern IBBP "${game}/movie.riri" ${pictures}
                RESULT_VARIABLE encoded ERROR_VARIABLE encoder_said)
if(NOT encoded EQUAL 0)
  message(FATAL_ERROR "ririenc made no movie: ${encoded}\n${encoder_said}")
endif()

# One font file serves the text numeral, whatever the machine has installed.
execute_process(COMMAND fc-match -f "%{file}" sans OUTPUT_VARIABLE font RESULT_VARIABLE matched)
if(NOT matched EQUAL 0 OR NOT EXISTS "${font}")
  message(FATAL_ERROR "no font file to pin the text to: '${font}'")
endif()
