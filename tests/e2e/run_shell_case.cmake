# cmake -DTOVARRUN=<tovarrun> -DCODE=<shell_game.ain> -DCOMPONENT=<so> -DPATCH=<so> -DDEBUGINFO=<debuginfo>
#       -DCASE=<case> -DWORK=<dir> -P run_shell_case.cmake
#
# One case of the runtime's start-up, run on a game folder generated in WORK:
# the start-up ini and its includes, the command-line switches, the
# single-instance lock, the save-folder modes, restart, the quit's exit
# status, and modules that fail. Headless; every folder of the user (home,
# documents, application data, the lock folder) points into WORK.
#
# A case sets what it changes of the defaults below and is checked for its
# exit status (a number, or "failure" for any non-zero one), patterns (regular
# expressions) the output must match (want) or must not match (refuse), and
# files that must (files) or must not (no_files) exist afterwards.
foreach(var TOVARRUN CODE COMPONENT PATCH DEBUGINFO CASE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_shell_case.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/frame_check.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
file(REMOVE_RECURSE "${WORK}")
set(game "${WORK}/game")
set(home "${WORK}/home")
set(data "${WORK}/data")
set(run "${WORK}/run")
file(MAKE_DIRECTORY "${game}" "${home}" "${data}" "${run}")
# The lock folder must be the user's own and closed to others.
file(CHMOD "${run}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(docs_root "${home}/Documents/Brimwell/E2EGame")
set(saves "${docs_root}/SaveData")
set(ini "GameName = \"E2EGame\"\nBootName = \"TovarShellE2E\"\n")
set(code "${CODE}")
# The flag file that picks what the game does (see shell_game.asm).
set(flag)
set(arguments -C=1)
set(status 0)
set(want "e2e probe: probe.sav written")
set(refuse)
set(files "${saves}/probe.sav" "${docs_root}/Screenshot")
set(no_files)
# A shell script run instead, for the cases that need a second process: $1 is
# the runtime, $2 the save folder.
set(shell_script)
# A headless input script for the runtime (TOVAR_INPUT_SCRIPT).
set(input_script)
# The back end asked for, and whether the display variables are taken away.
set(backend headless)
set(no_display FALSE)
# Whether the game folder gets no start-up ini at all.
set(no_ini FALSE)
# The TOVAR_CODEPAGE value (unset when empty).
set(codepage)
# Seconds the case may take.
set(timeout 600)
# Whether the game gets its debug information (debug mode, with the tools'
# socket).
set(debug_info FALSE)
# Files of the player's, put in the save folder before the run, that the run
# must leave byte for byte: their names, each with its bytes in hexadecimal in
# kept_<name>.
set(kept)
# A CommonSystemData.sav holding one value ("runs" = 3), as a game left it,
# and a MsgSkip.msk with message 0 of two read.
set(players_common_data "4353440000000000110000001600000078da63646060282acd2b666004329881180014b401ce")
set(players_read_marks "4d534b00000000000002000000010000008000000000")

# The start of the window cases' scripts: an Xvfb of the case's own, waited
# for until it answers a client (each try bounded, so a busy machine is
# waited for and a dead server is not; -noreset, or a client that comes
# while the server resets after the probe left is refused), then the game in a real window (SDL)
# on it, waited for until it runs. $xvfb and $game are their processes.
set(start_window_game [[
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3> display.txt 2> xvfb.log & xvfb=$!
i=0
while [ ! -s display.txt ] && [ $i -lt 24000 ]; do sleep 0.005; i=$((i+1)); done
export DISPLAY=":$(cat display.txt)"
i=0
until timeout 5 xdotool getdisplaygeometry > /dev/null 2>&1 || [ $i -ge 30 ]; do sleep 0.1; i=$((i+1)); done
# What the desktop's message-bus library keeps to the end of the process is
# not the runtime's to report.
echo "leak:libdbus-1.so" > lsan.supp
TOVAR_BACKEND=sdl SDL_AUDIODRIVER=dummy LSAN_OPTIONS=suppressions=lsan.supp "$1" -C=1 > run.log 2>&1 & game=$!
# Two minutes at most: a sanitizer build on a busy machine starts slowly.
i=0
while [ ! -e "$2/started.sav" ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done
]])

# A SaveFolderSetting.ini: tag, version and mode as little-endian ints.
function(write_save_folder_setting version mode)
  file(MAKE_DIRECTORY "${game}/InstallInfo")
  execute_process(COMMAND printf "SFSF%b\\000\\000\\000%b\\000\\000\\000" "\\0${version}" "\\0${mode}"
                  OUTPUT_FILE "${game}/InstallInfo/SaveFolderSetting.ini" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot write SaveFolderSetting.ini")
  endif()
endfunction()

# ---- the start-up ini
if(CASE STREQUAL "ini_parse_error")
  # A number key with a name for its value ends the start before any folder is made.
  string(APPEND ini "ViewWidth = wide\n")
  # The log says where and what was needed.
  set(status failure)
  set(want "【 TovarStart.ini 】解析エラー"
      "TovarStart.ini: line 3, column 13: ViewWidth needs a number that fits an int, found 'wide'")
  set(files)
  set(no_files "${home}/Documents/Brimwell")
elseif(CASE STREQUAL "ini_token_error")
  # "_" begins no token: the name stops at "My" and the file cannot be read on.
  string(APPEND ini "RegName = My_Game\n")
  set(status failure)
  set(want "【 TovarStart.ini 】の解析に失敗しました"
      "TovarStart.ini: line 3, column 13: '_' begins no name, number, quoted text or one of")
  set(files)
elseif(CASE STREQUAL "ini_unknown_key")
  # Reported symbol by symbol, and the start goes on.
  string(APPEND ini "Foo = 1\n")
  list(APPEND want "ＩＮＩファイルに解析不能な記号【 Foo 】が見つかりました"
       "ＩＮＩファイルに解析不能な記号【 1 】が見つかりました"
       "TovarStart.ini: line 3, column 1: 'Foo' is no key this file may hold")
elseif(CASE STREQUAL "ini_missing_comma")
  string(APPEND ini "LoadDLL = { \"A.dll\" \"B.dll\" }\n")
  set(status failure)
  set(want "【 B.dll 】の後に【 , 】がありません" "【 TovarStart.ini 】解析エラー")
  set(files)
elseif(CASE STREQUAL "ini_include")
  # An included file's values count; a missing optional one is skipped.
  string(APPEND ini "LoadDLL = { \"Settings\\Extra.inc\", \"Absent.inn\" }\n")
  file(WRITE "${game}/Settings/Extra.inc" "SaveFolder = \"Saves\"\n")
  set(files "${docs_root}/Saves/probe.sav")
  set(no_files "${saves}")
elseif(CASE STREQUAL "ini_missing_include")
  string(APPEND ini "LoadDLL = { \"Extra.inc\" }\n")
  set(status failure)
  set(want "【 Extra.inc 】の読み込みに失敗しました" "【 TovarStart.ini 】解析エラー")
  set(files)
elseif(CASE STREQUAL "ini_include_cycle")
  # A.inc and B.inc include each other: refused, not followed for ever.
  string(APPEND ini "LoadDLL = { \"A.inc\" }\n")
  file(WRITE "${game}/A.inc" "LoadDLL = { \"B.inc\" }\n")
  file(WRITE "${game}/B.inc" "LoadDLL = { \"a.INC\" }\n")
  set(status failure)
  set(want "【 TovarStart.ini 】解析エラー")
  set(files)

elseif(CASE STREQUAL "codepage_unknown")
  # A code page the system cannot convert would blank every notice that is
  # not ASCII, the one that says the ini is missing included: it is named,
  # and the notice shows in the default code page.
  set(codepage 99999)
  set(no_ini TRUE)
  set(status failure)
  set(want "TOVAR_CODEPAGE: unknown code page '99999' [(]a Windows code page number such as 932 or 936[)]; using 936"
      "【 TovarStart.ini 】の読み込みに失敗しました")
  set(files)
elseif(CASE STREQUAL "ini_missing")
  # Found in neither the current folder nor the executable's: the system's
  # own words, then both folders, each on a line of its own as a Linux user
  # writes it.
  get_filename_component(exe_folder "${TOVARRUN}" DIRECTORY)
  set(no_ini TRUE)
  set(status failure)
  set(want "【 TovarStart.ini 】の読み込みに失敗しました\n${WORK}/game\n${exe_folder}\n")
  set(files)

# ---- the command line
elseif(CASE STREQUAL "switch_no_log_mode")
  # Without C the notices are boxes: nothing of the log reaches the output,
  # and the script runs all the same.
  set(arguments)
  set(want)
  set(refuse "出力開始")
elseif(CASE STREQUAL "switch_malformed")
  # R without "=" voids the whole line, C=1 included.
  set(arguments -C=1 -R)
  set(want)
  set(refuse "出力開始")
elseif(CASE STREQUAL "switch_positional")
  # Positional words, quoted or not, and switches of no known name are ignored.
  set(arguments -C=1 extra "two words" "-x=y")
elseif(CASE STREQUAL "switch_h_unreadable")
  # An H value that is not hexadecimal is reported, and the start goes on.
  set(arguments -C=1 -H=zz)
  list(APPEND want "执行引数【 H 】のパラメータが不明です")
elseif(CASE STREQUAL "switch_d_folder")
  # The component module lies only in the D folder, whose name holds a blank;
  # of two D switches the second counts.
  string(APPEND ini "LoadDLL = { \"E2EComponent.dll\" }\n")
  file(MAKE_DIRECTORY "${WORK}/extra dlls")
  file(COPY_FILE "${COMPONENT}" "${WORK}/extra dlls/E2EComponent.so")
  set(arguments -C=1 "-D=${WORK}/nowhere" "-D=${WORK}/extra dlls")
  set(refuse "读取失败")
elseif(CASE STREQUAL "switch_p_wait")
  # P waits for the process to end before anything starts: the awaited
  # process's last words come before the script's.
  set(shell_script "(sleep 0.2; echo 'e2e: the awaited process ends') & exec \"$1\" -C=1 -P=$!\n")
  set(want "e2e: the awaited process ends.*e2e probe: the script runs")
elseif(CASE STREQUAL "patch_module")
  # The patch module takes the whole run: its answer is the exit status, and
  # the main system never starts.
  file(COPY_FILE "${PATCH}" "${game}/TovarRunPatch.so")
  set(status 42)
  set(want)
  set(files)
  set(no_files "${home}/Documents/Brimwell")

# ---- the single-instance lock
elseif(CASE STREQUAL "second_instance")
  # The first instance holds the lock until go.sav appears; the second one,
  # started meanwhile, is refused. Then the first is let go.
  set(flag wait.flag)
  set(shell_script [[
"$1" -C=1 > first.log 2>&1 & first=$!
i=0
while [ ! -e "$2/started.sav" ] && [ $i -lt 24000 ]; do sleep 0.005; i=$((i+1)); done
"$1" -C=1 > second.log 2>&1
echo "second instance: $?"
: > "$2/go.sav"
wait $first
echo "first instance: $?"
cat first.log second.log
]])
  set(want "second instance: [1-9]" "first instance: 0" "e2e wait: released" "『E2EGame』は、\n既に起動しています")
  set(refuse "timed out")
  set(files "${saves}/started.sav")

# ---- scripted input
elseif(CASE STREQUAL "input_close")
  # The game pumps while it waits; the input script closes the window, which
  # ends the run through the window's own close path with its quit code.
  set(flag wait.flag)
  file(WRITE "${WORK}/input.txt" "# close the window once the game waits\n+300 close\n")
  set(input_script "${WORK}/input.txt")
  set(want "e2e wait: holding the lock")
  set(refuse "e2e wait: released" "e2e wait: timed out")
  set(files "${saves}/started.sav")

# ---- signals and the log
elseif(CASE STREQUAL "signal_term" OR CASE STREQUAL "signal_int")
  # The system ends the game while it pumps: the window ends in order
  # without asking, the status is the quit's, not the signal's, and the save
  # folder keeps its files whole, with no temporary left behind.
  string(REPLACE "signal_" "" signal "${CASE}")
  string(TOUPPER "${signal}" signal)
  set(flag wait.flag)
  set(shell_script "\"$1\" -C=1 > run.log 2>&1 & game=$!
i=0
while [ ! -e \"$2/started.sav\" ] && [ $i -lt 24000 ]; do sleep 0.005; i=$((i+1)); done
kill -${signal} $game
wait $game
echo \"game status: $?\"
ls -a \"$2\"
cat run.log
")
  set(want "game status: 0\n" "e2e wait: holding the lock")
  set(refuse "e2e wait: released" "e2e wait: timed out" "message box" "出力開始.*出力開始" "[.]tmp")
  set(files "${saves}/started.sav")
elseif(CASE STREQUAL "signal_term_window")
  # The same with a real window (SDL on an Xvfb of the case's own): SIGTERM
  # must not become the close question, which would wait for a player.
  set(flag wait.flag)
  string(CONCAT shell_script "${start_window_game}" [[
kill -TERM $game
wait $game
echo "game status: $?"
kill $xvfb
wait $xvfb
cat run.log
]])
  set(want "game status: 0\n" "e2e wait: holding the lock")
  set(refuse "e2e wait: released" "e2e wait: timed out" "TOVAR_BACKEND")
  set(files "${saves}/started.sav")
  set(timeout 600)
elseif(CASE STREQUAL "display_lost")
  # The X server goes away under the running game: the runtime says so and
  # ends at once with a failing status, instead of spinning for ever in its
  # shutdown (a game still there seconds later is killed and fails the case).
  set(flag wait.flag)
  string(CONCAT shell_script "${start_window_game}" [[
kill -KILL $xvfb
wait $xvfb
i=0
while kill -0 $game 2>/dev/null && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done
if kill -0 $game 2>/dev/null; then echo "the game still runs without its display"; kill -KILL $game; fi
wait $game
echo "game status: $?"
cat run.log
]])
  set(want "game status: [1-9]" "e2e wait: holding the lock" "the connection to the X display is lost")
  set(refuse "the game still runs" "e2e wait: released" "e2e wait: timed out")
  set(files "${saves}/started.sav")
  set(timeout 600)
elseif(CASE STREQUAL "backend_unknown")
  # A back end the runtime does not know is named, not silently replaced.
  set(backend bogus)
  set(no_display TRUE)
  list(APPEND want "TOVAR_BACKEND: unknown back end 'bogus' [(]sdl or headless[)]; using headless")
elseif(CASE STREQUAL "backend_sdl_no_display")
  # A window asked for where none can be shown: the game runs headless and
  # says why.
  set(backend sdl)
  set(no_display TRUE)
  list(APPEND want "TOVAR_BACKEND: no window: SDL's video cannot start[^\n]*; running headless")
elseif(CASE STREQUAL "log_pipe_kill")
  # In log mode every line reaches a pipe as it is written: a game killed
  # outright leaves its log whole.
  set(flag wait.flag)
  set(shell_script [[
mkfifo log.pipe
cat log.pipe > piped.log & reader=$!
"$1" -C=1 > log.pipe 2>/dev/null & game=$!
i=0
while ! grep -q "holding the lock" piped.log && [ $i -lt 24000 ]; do sleep 0.005; i=$((i+1)); done
kill -KILL $game
wait $game
wait $reader
echo "piped:"
cat piped.log
]])
  set(want "piped:\n.*e2e wait: holding the lock")
  # Killed while it waits, not after it gave up and ended by itself.
  set(refuse "e2e wait: timed out")
  set(files "${saves}/started.sav")
elseif(CASE STREQUAL "log_pipe_closed")
  # The log's reader goes away while the game runs (`| head -1`): the game is
  # not ended by it. It runs to its end, writes its saves and takes its
  # tools' socket away, and standard error says once why the log stopped.
  set(flag wait.flag)
  set(debug_info TRUE)
  set(shell_script [[
mkfifo log.pipe
head -n 1 log.pipe > head.log & reader=$!
"$1" -C=1 > log.pipe 2> errors.log & game=$!
wait $reader
i=0
while [ ! -e "$2/started.sav" ] && [ $i -lt 24000 ]; do sleep 0.005; i=$((i+1)); done
: > "$2/go.sav"
wait $game
echo "game status: $?"
echo "lines on standard error: $(wc -l < errors.log)"
cat errors.log
echo "sockets left: $(ls "$XDG_RUNTIME_DIR" | grep -c '[.]sock$')"
]])
  set(want "game status: 0\n" "lines on standard error: 1\n" "sockets left: 0\n"
      "log: standard output cannot be written [(]Broken pipe[)]; the game goes on without the log there")
  set(files "${saves}/started.sav" "${saves}/WindowSetting.sav" "${saves}/Volume.sav" "${saves}/MouseCursorSetting.sav")

# ---- the save folder
elseif(CASE STREQUAL "save_mode_documents")
  # Mode 0 and the documents folder that user-dirs.dirs names.
  write_save_folder_setting(0 0)
  file(WRITE "${home}/.config/user-dirs.dirs" "XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n")
  set(files "${home}/My Docs/Brimwell/E2EGame/SaveData/probe.sav")
  set(no_files "${home}/Documents")
elseif(CASE STREQUAL "save_mode_app_data")
  write_save_folder_setting(0 1)
  list(APPEND want "saves: ${data}/Brimwell/E2EGame/SaveData/ [(]the game's save-folder setting names the application-data folder[)]")
  set(files "${data}/Brimwell/E2EGame/SaveData/probe.sav" "${data}/Brimwell/E2EGame/Screenshot")
  set(no_files "${home}/Documents/Brimwell")
elseif(CASE STREQUAL "save_mode_game_folder")
  write_save_folder_setting(0 2)
  list(APPEND want "saves: ${game}/SaveData/ [(]the game's save-folder setting names the game folder[)]")
  set(files "${game}/SaveData/probe.sav" "${game}/Screenshot")
  set(no_files "${home}/Documents/Brimwell")
elseif(CASE STREQUAL "game_folder_name_outside_code_page")
  # A game folder whose name the code page cannot spell (an a with umlaut,
  # whose UTF-8 bytes are also a GBK character, and a Hangul syllable): the
  # log spells its path as the system does.
  set(game "${WORK}/spiel ä 한")
  file(MAKE_DIRECTORY "${game}")
  write_save_folder_setting(0 2)
  list(APPEND want "saves: ${game}/SaveData/ [(]the game's save-folder setting names the game folder[)]")
  set(files "${game}/SaveData/probe.sav")
elseif(CASE STREQUAL "save_mode_bad_version")
  # A setting the runtime does not know counts as none: the documents folder.
  write_save_folder_setting(1 2)
  set(no_files "${game}/SaveData")
elseif(CASE STREQUAL "save_folder_unmakeable")
  # The save folder's place is taken by a file: the player is told, and the
  # game runs on without saves.
  write_save_folder_setting(0 2)
  file(WRITE "${game}/SaveData" "")
  set(want "存档文件夹【 [^\n]*SaveData[^\n]* 】を作成できませんでした" "e2e probe: probe.sav could not be written")
  set(files)
elseif(CASE STREQUAL "documents_unmakeable")
  # The documents folder's place is taken by a file: the saves go into the
  # game folder, where the next run will not look once the documents folder
  # can be made, so the log says where they went.
  file(WRITE "${home}/Documents" "")
  list(APPEND want "saves: ${game}/Brimwell/E2EGame/SaveData/ [(]the documents folder cannot be made, so the game folder is used[)]")
  set(files "${game}/Brimwell/E2EGame/SaveData/probe.sav")
elseif(CASE STREQUAL "save_file_unwritable")
  # A folder stands where the end of the game writes Volume.sav: the notice
  # names the file, the log where it is and the system's reason.
  file(MAKE_DIRECTORY "${saves}/Volume.sav")
  list(APPEND want "存档文件【 Volume.sav 】\nの保存失败" "${saves}/Volume.sav: cannot be written: Is a directory")
elseif(CASE STREQUAL "save_mode_bad_mode")
  write_save_folder_setting(0 3)
  set(no_files "${game}/SaveData" "${data}/Brimwell")

# ---- restart, the quit, failing modules
elseif(CASE STREQUAL "restart")
  set(flag restart.flag)
  set(want "e2e restart: first start.*e2e restart: second start")
  set(refuse "went on after the restart request")
  set(files "${saves}/restarted.sav")
elseif(CASE STREQUAL "quit_code")
  # The script asks to quit with 7, but the status is what the window's quit
  # carried: 0.
  set(want "e2e probe: probe.sav written")
elseif(CASE STREQUAL "module_unloadable")
  # A Linux module that is no shared object, beside the Windows library it
  # stands for: the log names the path tried, the loader's reason, and that
  # a Windows library cannot be loaded.
  string(APPEND ini "LoadDLL = { \"Broken.dll\" }\n")
  file(WRITE "${game}/DLL/Broken.so" "not a shared object\n")
  file(WRITE "${game}/DLL/Broken.dll" "MZ not a Linux library\n")
  set(status failure)
  set(want "component module Broken.dll: ${game}/DLL/Broken.so does not load: [^\n]*(invalid ELF header|file too short)"
      "component module Broken.dll: ${game}/DLL/Broken.dll is a Windows library, which cannot be loaded[^\n]*README"
      "DLL【 Broken.dll 】读取失败")
  set(files)
elseif(CASE STREQUAL "broken_code")
  set(code)
  file(WRITE "${game}/code.ain" "not a code file")
  set(status failure)
  set(want "AIN文件【 code.ain 】")
  set(files)
elseif(CASE STREQUAL "saves_code_cut")
  # A start that fails on its code file reads none of the player's files,
  # and so writes none of them: what the player had stays as it was.
  set(code)
  file(SIZE "${CODE}" code_size)
  math(EXPR half "${code_size} / 2")
  file(READ "${CODE}" half_code LIMIT ${half} HEX)
  write_hex_file("${game}/code.ain" "${half_code}")
  set(kept CommonSystemData.sav MsgSkip.msk)
  set(kept_CommonSystemData.sav "${players_common_data}")
  set(kept_MsgSkip.msk "${players_read_marks}")
  set(status failure)
  set(want "AIN文件【 code.ain 】")
  set(files)
elseif(CASE STREQUAL "saves_never_loaded")
  # A game that never loads the common data ends in order and leaves the
  # player's file as it was.
  set(kept CommonSystemData.sav MsgSkip.msk)
  set(kept_CommonSystemData.sav "${players_common_data}")
  set(kept_MsgSkip.msk "${players_read_marks}")
elseif(CASE STREQUAL "broken_main_ex")
  # The main EX file fails its module's start, and with it the machine's;
  # the log names the file as a Linux user writes it.
  file(WRITE "${game}/codeEX.ex" "not an EX file")
  set(status failure)
  set(want "外部定義文件の解析に失敗しました" "\n■${WORK}/game/codeEX.ex\n")
  set(refuse "e2e probe: the script runs")
  set(files)
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()

if(code)
  file(COPY_FILE "${code}" "${game}/code.ain")
endif()
if(debug_info)
  execute_process(COMMAND "${DEBUGINFO}" "${code}" "${game}/code.DebugA" RESULT_VARIABLE written)
  if(NOT written EQUAL 0)
    message(FATAL_ERROR "case ${CASE}: debuginfo failed: ${written}")
  endif()
endif()
if(NOT no_ini)
  file(WRITE "${game}/TovarStart.ini" "${ini}")
endif()
if(flag)
  file(WRITE "${saves}/${flag}" "")
endif()
foreach(name IN LISTS kept)
  write_hex_file("${saves}/${name}" "${kept_${name}}")
endforeach()

set(environment "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_DATA_HOME=${data}"
                "XDG_CACHE_HOME=${home}/.cache" "XDG_RUNTIME_DIR=${run}" TOVAR_BACKEND=${backend}
                --unset=TOVAR_DEBUG_OUTPUT)
if(codepage)
  list(APPEND environment "TOVAR_CODEPAGE=${codepage}")
else()
  list(APPEND environment --unset=TOVAR_CODEPAGE)
endif()
if(no_display)
  list(APPEND environment --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER)
endif()
if(input_script)
  list(APPEND environment "TOVAR_INPUT_SCRIPT=${input_script}")
else()
  list(APPEND environment --unset=TOVAR_INPUT_SCRIPT)
endif()
if(shell_script)
  file(WRITE "${WORK}/case.sh" "${shell_script}")
  set(command sh "${WORK}/case.sh" "${TOVARRUN}" "${saves}")
else()
  set(command "${TOVARRUN}" ${arguments})
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} ${command}
                WORKING_DIRECTORY "${game}"
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE result
                TIMEOUT ${timeout})
set(all "${output}${errors}")
fail_on_frame_check("case ${CASE}: " "${all}")

# A start that fails must fail cleanly, also in a sanitizer build.
if(all MATCHES "Sanitizer|runtime error:")
  message(FATAL_ERROR "case ${CASE}: the sanitizers report a fault\n${all}")
endif()
if(status STREQUAL "failure")
  if(result EQUAL 0 OR NOT result MATCHES "^[0-9]+$")
    message(FATAL_ERROR "case ${CASE}: expected a failing exit status, got '${result}'\n${all}")
  endif()
elseif(NOT result EQUAL status)
  message(FATAL_ERROR "case ${CASE}: exit status '${result}', expected ${status}\n${all}")
endif()
foreach(text IN LISTS want)
  if(NOT all MATCHES "${text}")
    message(FATAL_ERROR "case ${CASE}: the output does not hold '${text}':\n${all}")
  endif()
endforeach()
foreach(text IN LISTS refuse)
  if(all MATCHES "${text}")
    message(FATAL_ERROR "case ${CASE}: the output holds '${text}':\n${all}")
  endif()
endforeach()
foreach(path IN LISTS files)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "case ${CASE}: ${path} is missing\n${all}")
  endif()
endforeach()
foreach(name IN LISTS kept)
  file(READ "${saves}/${name}" now HEX)
  if(NOT now STREQUAL "${kept_${name}}")
    message(FATAL_ERROR "case ${CASE}: ${name} was written over: ${kept_${name}} became ${now}\n${all}")
  endif()
endforeach()
foreach(path IN LISTS no_files)
  if(EXISTS "${path}")
    message(FATAL_ERROR "case ${CASE}: ${path} should not exist\n${all}")
  endif()
endforeach()
