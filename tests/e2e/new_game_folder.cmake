# include(new_game_folder.cmake) gives the end-to-end runners their game
# folder and their checked run of the runtime.

include(${CMAKE_CURRENT_LIST_DIR}/frame_check.cmake)

# new_game_home(GAME_NAME BOOT_PREFIX): WORK made anew with a game folder
# whose start-up ini names the game and a boot name of its own, a home folder
# and a folder for frames; sets game, home and frames.
macro(new_game_home game_name boot_prefix)
  file(REMOVE_RECURSE "${WORK}")
  set(game "${WORK}/game")
  set(home "${WORK}/home")
  set(frames "${WORK}/frames")
  file(MAKE_DIRECTORY "${game}" "${home}" "${frames}")
  string(MD5 boot "${WORK}")
  file(WRITE "${game}/TovarStart.ini" "GameName = \"${game_name}\"\nBootName = \"${boot_prefix}${boot}\"\n")
endmacro()

# new_game_folder(BOOT_PREFIX CODE): new_game_home for the game "E2EGame",
# with the code file as code.ain.
macro(new_game_folder boot_prefix code)
  new_game_home(E2EGame ${boot_prefix})
  file(COPY_FILE "${code}" "${game}/code.ain")
endmacro()

# run_game_checked(LABEL TIMEOUT FOLDER [NAME=VALUE...] PROGRAM [ARGUMENT...]):
# runs the program in FOLDER with the home and XDG folders inside ${home} and
# the environment given; a non-zero exit or a sanitizer's report fails the
# test, and so does a frame the frame check finds stale. Sets `all` to what
# the program printed.
function(run_game_checked label timeout folder)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config"
                          "XDG_DATA_HOME=${home}/.local/share" ${ARGN}
                  WORKING_DIRECTORY "${folder}"
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE status
                  TIMEOUT ${timeout})
  set(printed "${output}${errors}")
  if(NOT status EQUAL 0 OR printed MATCHES "Sanitizer|runtime error:")
    message(FATAL_ERROR "${label}exit status '${status}'\n${printed}")
  endif()
  fail_on_frame_check("${label}" "${printed}")
  set(all "${printed}" PARENT_SCOPE)
endfunction()

# Writes the bytes given in hexadecimal to the file (printf's octal escapes:
# cmake writes no 0 byte).
function(write_hex_file path hex)
  string(REGEX MATCHALL ".." pairs "${hex}")
  set(escaped)
  foreach(pair IN LISTS pairs)
    math(EXPR value "0x${pair}")
    math(EXPR high "${value} / 64")
    math(EXPR middle "(${value} / 8) % 8")
    math(EXPR low "${value} % 8")
    string(APPEND escaped "\\${high}${middle}${low}")
  endforeach()
  get_filename_component(folder "${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND printf "${escaped}" OUTPUT_FILE "${path}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot write ${path}")
  endif()
endfunction()
