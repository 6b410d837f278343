# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_cg_game_files> -DCODE=<names_game.ain> -DWORK=<dir>
#       -P run_names_game.cmake
#
# Folder names the code page may not hold, in the real runtime, headless and
# in log mode. Such a name keeps its UTF-8 bytes inside the runtime, and
# those may end in what the code page takes for the first byte of a
# two-byte character: a separator joined after it must not become that
# character's second byte. For each name of the table, under its code page,
# the game starts from a folder of that name (its start-up ini joined right
# after the name) with the user's home below it (the save folder passes
# through the name), saves and loads a value, and reads a picture from its
# CG archive and one from the save folder.
foreach(var TOVARRUN FILES CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_names_game.cmake needs -D${var}=...")
  endif()
endforeach()

# name|code page: Hangul, which neither code page holds and whose UTF-8 ends
# in a lone lead byte under both (ED 95 | 9C); Chinese not in 932, ending
# in a lone lead byte (E6 88 | 8F) after a blank; an emoji, whose bytes pair
# up; Hangul that ends in a lone lead byte under 932 after a byte that leads
# nothing (EA B0 | 80 | EB 82 | 98); names that convert, one of them to a
# character whose second byte is the backslash (表 is 95 5C in 932).
set(cases "한|936" "游戏 戏|932" "🎮|936" "가나|932" "表|932" "游戏|936")

file(REMOVE_RECURSE "${WORK}")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 codepage)
  math(EXPR index "${index} + 1")
  set(game "${WORK}/${index}/${name}")
  set(home "${game}/${name}")
  set(saves "${home}/Documents/Brimwell/E2EGame/SaveData")
  file(MAKE_DIRECTORY "${game}" "${home}")
  set(environment "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_DATA_HOME=${home}/.local/share"
                  TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_CODEPAGE=${codepage}")

  file(WRITE "${game}/TovarStart.ini" "GameName = \"E2EGame\"\nBootName = \"TovarNames${index}\"\n")
  file(COPY_FILE "${CODE}" "${game}/code.ain")
  execute_process(COMMAND "${FILES}" "${game}" "${saves}" RESULT_VARIABLE written)
  if(NOT written EQUAL 0)
    message(FATAL_ERROR "the game's pictures were not written: ${written}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} "${TOVARRUN}" -C=1
                  WORKING_DIRECTORY "${game}" OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  RESULT_VARIABLE status TIMEOUT 600)
  set(all "${output}${errors}")
  if(NOT status EQUAL 0 OR all MATCHES "Sanitizer|runtime error:")
    message(FATAL_ERROR "'${name}' (${codepage}): exit status '${status}'\n${all}")
  endif()
  set(at 0)
  foreach(line "e2e names: the script runs" "e2e names: saved 1" "e2e names: loaded 1, value 42"
               "e2e names: archive picture exists 1, width 30" "e2e names: saved picture exists 1, width 7")
    string(FIND "${all}" "${line}" found)
    if(found LESS at)
      message(FATAL_ERROR "'${name}' (${codepage}): the log does not hold '${line}' in its place:\n${all}")
    endif()
    set(at ${found})
  endforeach()
  if(NOT EXISTS "${saves}/names.sav")
    message(FATAL_ERROR "'${name}' (${codepage}): names.sav is not in ${saves}\n${all}")
  endif()
endforeach()
