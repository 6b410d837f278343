# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_sprites_game_files> -DRIRIENC=<ririenc> -DCODE=<sprites_game.ain>
#       -DWORK=<dir> -P run_restart_game.cmake
#
# Restarts and ends with work in flight, in the real runtime headless on the
# virtual clock: the sprites game (a flat, a constructed picture and a movie
# playing, the GUI state saved and loaded, asynchronous loads) is sent back
# to its title (Alt+R, the question answered yes) at moments of the clock
# spread over its work, then run once more and ended by SIGTERM while its
# movie plays. Each restart must start the game anew at once: nothing of the
# old run runs after the player said yes, the last start draws frame for
# frame what a fresh run draws, and every run ends in order (status 0, no
# sanitizer report, no temporary file left in the save folder).
set(NEEDED_BY run_restart_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/sprites_game_folder.cmake)

# The game's lines, in order.
function(game_steps out text)
  string(REGEX MATCHALL "e2e sprites: [^\n]*" steps "${text}")
  set(${out} "${steps}" PARENT_SCOPE)
endfunction()

function(fail_without_temporaries label)
  file(GLOB_RECURSE left "${home}/*.tmp*")
  if(left)
    message(FATAL_ERROR "${label}temporary files were left: ${left}")
  endif()
endfunction()

# A fresh run's steps and its number of frames.
run_game_checked("fresh run: " 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "TOVAR_FONT_FILE=${font}" "${TOVARRUN}" -C=1)
game_steps(fresh "${all}")
file(GLOB fresh_frames "${frames}/frame-*.png")
list(LENGTH fresh_frames frame_count)
file(REMOVE_RECURSE "${frames}")
file(MAKE_DIRECTORY "${frames}")

# The restarts: a start's movie begins at once and plays for about 480 ms
# of the clock, then the state is saved and loaded and the requests follow.
# Each moment meets a start at another step: the end of its movie (its next
# steps are the save and the load), after its load (the requests next), its
# first frames, its movie halfway.
set(moments 478 966 1003 1243)
set(input "")
foreach(at IN LISTS moments)
  string(APPEND input "${at} key down alt\n${at} key press r\n${at} key up alt\nbox yes\n")
endforeach()
file(WRITE "${WORK}/restarts.txt" "${input}")
run_game_checked("restarts: " 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "TOVAR_INPUT_SCRIPT=${WORK}/restarts.txt" "TOVAR_FONT_FILE=${font}" "${TOVARRUN}" -C=1)
fail_without_temporaries("restarts: ")
game_steps(steps "${all}")
# What each start did before the player said yes: nothing more runs after.
set(playing "e2e sprites: flat 1" "e2e sprites: built 1" "e2e sprites: movie 1")
set(loaded ${playing} "e2e sprites: saved 1" "e2e sprites: deleted 0" "e2e sprites: loaded 1")
set(expected ${playing} ${loaded} ${playing} ${playing} ${fresh})
if(NOT steps STREQUAL expected)
  string(REPLACE ";" "\n" steps "${steps}")
  string(REPLACE ";" "\n" expected "${expected}")
  message(FATAL_ERROR "restarts: the starts did not stop where the player said yes, or the last did not run "
                      "as a fresh one:\n${steps}\nwhere\n${expected}\nwas expected")
endif()
# The last start draws what a fresh run draws: nothing of the old runs shows.
file(GLOB all_frames "${frames}/frame-*.png")
list(SORT all_frames)
list(LENGTH all_frames total)
if(total LESS frame_count)
  message(FATAL_ERROR "restarts: ${total} frames, fewer than a fresh run's ${frame_count}")
endif()
math(EXPR first_of_last "${total} - ${frame_count}")
list(SUBLIST all_frames ${first_of_last} ${frame_count} last_frames)
set(last_folder "${WORK}/last-start")
file(MAKE_DIRECTORY "${last_folder}")
set(index 0)
foreach(frame IN LISTS last_frames)
  math(EXPR index "${index} + 1")
  string(LENGTH "${index}" digits)
  math(EXPR pad "6 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  file(COPY_FILE "${frame}" "${last_folder}/frame-${zeros}${index}.png")
endforeach()
execute_process(COMMAND "${FILES}" check "${last_folder}" RESULT_VARIABLE checked ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "restarts: the last start's frames are not what a fresh run draws:\n${problems}")
endif()

# The end: a restart, then SIGTERM while the new start's movie plays. The
# game ends in order at once, the status its quit's.
file(WRITE "${WORK}/end.txt" "151 key down alt\n151 key press r\n151 key up alt\nbox yes\n400 signal term\n")
run_game_checked("end in flight: " 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual
                 "TOVAR_INPUT_SCRIPT=${WORK}/end.txt" "TOVAR_FONT_FILE=${font}" "${TOVARRUN}" -C=1)
fail_without_temporaries("end in flight: ")
game_steps(steps "${all}")
if(NOT steps STREQUAL "${playing};${playing}")
  message(FATAL_ERROR "end in flight: the game did not end while its movie played:\n${all}")
endif()
