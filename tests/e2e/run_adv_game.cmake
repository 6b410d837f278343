# cmake -DTOVARRUN=<tovarrun> -DAINASM=<ainasm> -DFILES=<e2e_adv_game_files> -DSOURCE=<adv_game.asm>
#       -DCASE=archive|debug -DWORK=<dir> -P run_adv_game.cmake
#
# The scenario engine in the real runtime, headless and in log mode: the game
# loads a scenario function from the scenario archive (or, in debug mode,
# from the first debug folder, and a broken one that starts the test editor),
# logs its statements and arguments, and keeps the back log through a resume
# save and load. Every expected line must stand in the log, in order.
foreach(var TOVARRUN AINASM FILES SOURCE CASE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_adv_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_home(E2EAdv TovarAdv)
execute_process(COMMAND "${AINASM}" "${SOURCE}" "${game}/code.ain" RESULT_VARIABLE assembled
                ERROR_VARIABLE assembleErrors)
if(NOT assembled EQUAL 0)
  message(FATAL_ERROR "the game's source does not assemble: ${assembleErrors}")
endif()
set(editor_log "${WORK}/editor-arguments.txt")
execute_process(COMMAND "${FILES}" ${CASE} "${game}" "${WORK}/editor.sh" "${editor_log}" "${WORK}/expected.txt"
                RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's files were not written: ${written}")
endif()

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless "${TOVARRUN}" -C=1)

# Lists cannot hold ";": both sides write it as "<sc>".
string(REPLACE ";" "<sc>" log "${all}")
# Lines repeat (the back log before and after the load): each is looked
# for after the one before it.
file(STRINGS "${WORK}/expected.txt" expected ENCODING UTF-8)
set(rest "${log}")
foreach(line IN LISTS expected)
  string(FIND "${rest}" "${line}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the log does not hold '${line}' where it belongs:\n${all}")
  endif()
  string(LENGTH "${line}" length)
  math(EXPR next "${found} + ${length}")
  string(SUBSTRING "${rest}" ${next} -1 rest)
endforeach()

if(CASE STREQUAL "debug")
  # The editor runs on its own; the runtime does not wait for it.
  foreach(attempt RANGE 50)
    if(EXISTS "${editor_log}")
      file(READ "${editor_log}" arguments)
      if(arguments MATCHES "scene.txt\n$")
        break()
      endif()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.1)
  endforeach()
  set(want "/l\n10\n/cl\n5\n${game}/DebugData/01_First/SF/scene.txt\n")
  if(NOT arguments STREQUAL want)
    message(FATAL_ERROR "the editor was started with:\n${arguments}\nnot:\n${want}")
  endif()
elseif(EXISTS "${editor_log}")
  message(FATAL_ERROR "an editor was started outside debug mode")
endif()
