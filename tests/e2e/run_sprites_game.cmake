# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_sprites_game_files> -DRIRIENC=<ririenc> -DCODE=<sprites_game.ain>
#       -DWORK=<dir> -P run_sprites_game.cmake
#
# The sprite kinds through the PartsEngine library in the real runtime,
# headless on the virtual clock: the game of sprites_game.asm shows gauges,
# numerals, a flat, a constructed picture and a movie, saves the GUI state,
# deletes its parts and loads the state again; the frames it presented must
# show each kind as the game set it, and its log the loads it waited for.
set(NEEDED_BY run_sprites_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/sprites_game_folder.cmake)
run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "TOVAR_FONT_FILE=${font}" "${TOVARRUN}" -C=1)

execute_process(COMMAND "${FILES}" check "${frames}" RESULT_VARIABLE checked ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the frames are not what the game drew:\n${problems}\n${all}")
endif()

# Each asynchronous request arrives while the game waits on the frame's update, and then nothing loads any more.
set(expected
    "e2e sprites: flat 1"
    "e2e sprites: built 1"
    "e2e sprites: movie 1"
    "e2e sprites: saved 1"
    "e2e sprites: deleted 0"
    "e2e sprites: loaded 1"
    "e2e sprites: request 1 sent"
    "e2e sprites: request 1 arrived, loading 0"
    "e2e sprites: request 2 sent"
    "e2e sprites: request 2 arrived, loading 0"
    "e2e sprites: request 3 sent"
    "e2e sprites: request 3 arrived, loading 0")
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
