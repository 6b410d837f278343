# cmake -DTOVARRUN=<tovarrun> -DDEBUGINFO=<debuginfo> -DCODE=<file.ain> -DCASE=<case> -DWORK=<dir>
#       -P run_tovarrun.cmake
#
# Builds a game folder in WORK for the case, runs the runtime there headless
# and in log mode, and checks its exit status and what it printed. The user's
# folders point into WORK, so the save folder lands there too.
foreach(var TOVARRUN DEBUGINFO CODE CASE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_tovarrun.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/frame_check.cmake)

file(REMOVE_RECURSE "${WORK}")
set(game "${WORK}/game")
set(home "${WORK}/home")
file(MAKE_DIRECTORY "${game}" "${home}")
# Unique per build folder and case: tests of other builds may run meanwhile.
string(MD5 boot "${WORK}")
set(ini "GameName = \"E2EGame\"\nBootName = \"TovarE2E${boot}\"\n")

set(program "${TOVARRUN}")
set(folder "${game}")
set(arguments -C=1)
set(expect_status 0)
set(expect_text "tovarrun e2e: the script runs")
# Debug mode: the script's debug output is written and the save folder has
# its Snapshot folder; otherwise neither.
set(expect_debug_mode FALSE)
set(debug_text "tovarrun e2e: debug output")

if(CASE STREQUAL "normal")
  file(COPY_FILE "${CODE}" "${game}/code.ain")
elseif(CASE STREQUAL "no_ini")
  set(expect_status failure)
  set(expect_text "TovarStart.ini")
elseif(CASE STREQUAL "no_code")
  string(APPEND ini "CodeName = \"missing.ain\"\n")
  set(expect_status failure)
  set(expect_text "missing.ain")
elseif(CASE STREQUAL "missing_dll")
  file(COPY_FILE "${CODE}" "${game}/code.ain")
  string(APPEND ini "LoadDLL = { \"Absent.dll\" }\n")
  set(expect_status failure)
  # The notice names the module; the log, where it was looked for.
  set(expect_text "DLL【 Absent.dll 】读取失败"
      "component module Absent.dll: no Absent.so or libAbsent.so in ${game}/DLL\n")
elseif(CASE STREQUAL "exe_folder")
  # Started from another folder, with the ini only beside the executable.
  file(COPY_FILE "${CODE}" "${game}/code.ain")
  file(COPY_FILE "${TOVARRUN}" "${game}/tovarrun")
  file(CHMOD "${game}/tovarrun" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(program "${game}/tovarrun")
  set(folder "${WORK}/elsewhere")
  file(MAKE_DIRECTORY "${folder}")
elseif(CASE STREQUAL "debug_info")
  file(COPY_FILE "${CODE}" "${game}/code.ain")
  execute_process(COMMAND "${DEBUGINFO}" "${CODE}" "${game}/code.DebugA" RESULT_VARIABLE written)
  if(NOT written EQUAL 0)
    message(FATAL_ERROR "case ${CASE}: debuginfo failed: ${written}")
  endif()
  set(expect_debug_mode TRUE)
elseif(CASE STREQUAL "debug_info_refused")
  # Debug information the runtime cannot read is skipped with R.
  file(COPY_FILE "${CODE}" "${game}/code.ain")
  file(WRITE "${game}/code.DebugA" "not debug information")
  set(arguments -C=1 -R=1)
elseif(CASE STREQUAL "debug_info_unreadable")
  file(COPY_FILE "${CODE}" "${game}/code.ain")
  file(WRITE "${game}/code.DebugA" "not debug information")
  set(expect_status failure)
  set(expect_text "code.DebugA")
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
if(NOT CASE STREQUAL "no_ini")
  file(WRITE "${game}/TovarStart.ini" "${ini}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config"
                        "XDG_DATA_HOME=${home}/.local/share" TOVAR_BACKEND=headless
                        "${program}" ${arguments}
                WORKING_DIRECTORY "${folder}"
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE status
                TIMEOUT 600)
set(all "${output}${errors}")
fail_on_frame_check("case ${CASE}: " "${all}")

if(expect_status STREQUAL "failure")
  if(status EQUAL 0 OR NOT status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "case ${CASE}: expected a failing exit status, got '${status}'\n${all}")
  endif()
elseif(NOT status EQUAL expect_status)
  message(FATAL_ERROR "case ${CASE}: exit status ${status}, expected ${expect_status}\n${all}")
endif()
foreach(text IN LISTS expect_text)
  string(FIND "${all}" "${text}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "case ${CASE}: the output does not hold '${text}':\n${all}")
  endif()
endforeach()
set(save_folder "${home}/Documents/Brimwell/E2EGame/SaveData")
if(expect_status EQUAL 0 AND NOT IS_DIRECTORY "${save_folder}")
  message(FATAL_ERROR "case ${CASE}: no save folder below ${home}/Documents\n${all}")
endif()
string(FIND "${all}" "${debug_text}" debug_found)
set(debug_seen TRUE)
if(debug_found EQUAL -1)
  set(debug_seen FALSE)
endif()
set(snapshot_seen FALSE)
if(IS_DIRECTORY "${save_folder}/Snapshot")
  set(snapshot_seen TRUE)
endif()
if(expect_status EQUAL 0 AND NOT debug_seen STREQUAL expect_debug_mode)
  message(FATAL_ERROR "case ${CASE}: debug output ${debug_seen}, expected ${expect_debug_mode}:\n${all}")
endif()
if(expect_status EQUAL 0 AND NOT snapshot_seen STREQUAL expect_debug_mode)
  message(FATAL_ERROR "case ${CASE}: Snapshot folder ${snapshot_seen}, expected ${expect_debug_mode}")
endif()
