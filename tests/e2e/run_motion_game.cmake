# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_motion_game_files> -DCODE=<file.ain> -DFRAMES=<a,b,...>
#       -DEXPECT=ok|fail -DWORK=<dir> -P run_motion_game.cmake
#
# A game folder whose main EX data holds a motion with those frame numbers:
# frames that go up by one start the game; others stop its start with the
# motion notice, the log line of the bad frame and a failing exit status.
foreach(var TOVARRUN FILES CODE FRAMES EXPECT WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_motion_game.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/frame_check.cmake)

string(REPLACE "," ";" FRAMES "${FRAMES}")
file(REMOVE_RECURSE "${WORK}")
set(game "${WORK}/game")
set(home "${WORK}/home")
file(MAKE_DIRECTORY "${game}" "${home}")
string(MD5 boot "${WORK}")
file(WRITE "${game}/TovarStart.ini" "GameName = \"E2EGame\"\nBootName = \"TovarE2E${boot}\"\n")
file(COPY_FILE "${CODE}" "${game}/code.ain")
execute_process(COMMAND "${FILES}" "${game}" ${FRAMES} RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game files were not written: ${written}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config"
                        "XDG_DATA_HOME=${home}/.local/share" TOVAR_BACKEND=headless
                        "${TOVARRUN}" -C=1
                WORKING_DIRECTORY "${game}"
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE status
                TIMEOUT 600)
set(all "${output}${errors}")
fail_on_frame_check("" "${all}")

if(EXPECT STREQUAL "ok")
  set(texts "tovarrun e2e: the script runs")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}, expected 0\n${all}")
  endif()
else()
  set(texts "モーション数据の初始化に失敗しました"
            "【组件モーション】フレーム指定が不正です。フレームは１ずつ増やしてください。"
            "【组件モーション】読み込みに失敗しました Slide")
  if(status EQUAL 0 OR NOT status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "expected a failing exit status, got '${status}'\n${all}")
  endif()
endif()
foreach(text IN LISTS texts)
  string(FIND "${all}" "${text}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the output does not hold '${text}':\n${all}")
  endif()
endforeach()
