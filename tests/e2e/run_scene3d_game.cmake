# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_scene3d_game_files> -DCODE=<scene3d_game.ain> -DWORK=<dir>
#       -P run_scene3d_game.cmake
#
# A 3D layer part in the real runtime, headless on the virtual clock: the
# game of scene3d_game.asm shows a box of its 3D archive through the layer's
# plug-in between two pictures; the frames it presented must show the box
# inside the scene's viewport, over the picture under the layer and under
# the one over it, nothing of it while the layer is let go and the same
# picture once the parts' save is loaded back; its log the answers of the
# calls in order.
foreach(var TOVARRUN FILES CODE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_scene3d_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarScene3D "${CODE}")
execute_process(COMMAND "${FILES}" write "${game}" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's files were not written: ${written}")
endif()

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_FRAME_DIR=${frames}"
                 "${TOVARRUN}" -C=1)

execute_process(COMMAND "${FILES}" check "${frames}" RESULT_VARIABLE checked ERROR_VARIABLE problems)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the frames are not what the game drew:\n${problems}\n${all}")
endif()
if(all MATCHES "读取失败|失敗")
  message(FATAL_ERROR "the game reported a failure:\n${all}")
endif()

# The first frame may come while the worker still loads the box; by the
# tenth it has loaded, and every frame the model engine answers ready.
set(expected
    "e2e 3d: layer made 1"
    "e2e 3d: plug-in 0"
    "e2e 3d: scene set 1"
    "e2e 3d: thread loading 1"
    "e2e 3d: instance 0"
    "e2e 3d: load asked 1"
    "e2e 3d: ready 1, loading 0"
    "e2e 3d: saved 1"
    "e2e 3d: layer released 1"
    "e2e 3d: plug-in after release -1"
    "e2e 3d: loaded 1"
    "e2e 3d: plug-in after load 0")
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
string(REGEX MATCHALL "e2e 3d: ready [0-9], loading [0-9]" answers "${all}")
list(LENGTH answers count)
list(FILTER answers INCLUDE REGEX "ready 1")
list(LENGTH answers ready)
list(SUBLIST answers 9 -1 late)
list(FILTER late EXCLUDE REGEX "loading 0")
if(NOT count EQUAL 35 OR NOT ready EQUAL 35 OR late)
  message(FATAL_ERROR "the frames' answers: ${count} frames, ${ready} ready, still loading late: '${late}'\n${all}")
endif()
file(GLOB written "${frames}/frame-*.png")
list(LENGTH written presented)
if(NOT presented EQUAL 35)
  message(FATAL_ERROR "${presented} frames presented, 35 expected")
endif()
