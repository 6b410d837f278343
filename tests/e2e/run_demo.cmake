# cmake -DTOVARRUN=<tovarrun> -DDEMO=<demo game folder> -DWORK=<dir> -P run_demo.cmake
#
# Runs the demo game twice, headless and in log mode, the way tools/run-demo.sh
# does, with the user's folders in WORK: the first run finds no save and
# writes demo.sav into the documents folder; the second loads it and goes on
# from it. The game folder itself is only read. The demo prints through its
# debug output (it ships its debug information), not through error notices.
foreach(var TOVARRUN DEMO WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_demo.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/frame_check.cmake)

file(REMOVE_RECURSE "${WORK}")
set(home "${WORK}/home")
set(run "${WORK}/run")
file(MAKE_DIRECTORY "${home}" "${run}")
file(CHMOD "${run}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(save "${home}/Documents/Brimwell/TovarDemo/SaveData/demo.sav")
file(GLOB_RECURSE game_before LIST_DIRECTORIES true "${DEMO}/*")

# What each run must print, in this order.
set(first_run
    "Tovar demo: hello from the script"
    "no saved game yet: this is the first run"
    "run 1 begins"
    "numbers: fib\\(20\\) = 6765, sqrt\\(2\\) = 1.4142, 2\\^10 = 1024, clamp\\(42, 0, 9\\) = 9"
    "dice: this run throws [1-6]; all throws: [1-6]; best [1-6]"
    "strings: \"the quick brown fox jumps over the lazy dog\" has 9 words; loud: \"THE QUICK BROWN FOX"
    "hash map: 8 distinct words of 9; \"fox\" is word 3"
    "archive: Demo.qpk holds 3 entries; scenes: scene.ending scene.opening"
    "saved run 1 in demo.sav \\(3 values\\)"
    "Tovar demo: the end")
set(second_run
    "Tovar demo: hello from the script"
    "loaded demo.sav: 3 values; runs so far: 1"
    "run 2 begins"
    "dice: this run throws [1-6]; all throws: [1-6] [1-6]; best [1-6]"
    "saved run 2 in demo.sav \\(3 values\\)"
    "Tovar demo: the end")

foreach(pass first_run second_run)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config"
                          "XDG_DATA_HOME=${home}/.local/share" "XDG_CACHE_HOME=${home}/.cache"
                          "XDG_RUNTIME_DIR=${run}" TOVAR_BACKEND=headless --unset=TOVAR_CODEPAGE
                          "${TOVARRUN}" -C=1
                  WORKING_DIRECTORY "${DEMO}"
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE status
                  TIMEOUT 600)
  set(all "${output}${errors}")
  fail_on_frame_check("${pass}: " "${all}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${pass}: exit status '${status}'\n${all}")
  endif()
  set(rest "${all}")
  foreach(line IN LISTS ${pass})
    if(NOT rest MATCHES "${line}")
      message(FATAL_ERROR "${pass}: no line '${line}' where expected in:\n${all}")
    endif()
    string(FIND "${rest}" "${CMAKE_MATCH_0}" at)
    string(LENGTH "${CMAKE_MATCH_0}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
  endforeach()
  # Its lines are ordinary log lines: nothing of a run that goes well comes
  # through the error notice.
  if(all MATCHES "usernotice::Error")
    message(FATAL_ERROR "${pass}: an error notice in a run that went well:\n${all}")
  endif()
  if(NOT EXISTS "${save}")
    message(FATAL_ERROR "${pass}: no save file ${save}\n${all}")
  endif()
endforeach()

file(GLOB_RECURSE game_after LIST_DIRECTORIES true "${DEMO}/*")
if(NOT game_before STREQUAL game_after)
  message(FATAL_ERROR "the runs changed the game folder:\nbefore: ${game_before}\nafter: ${game_after}")
endif()
