# cmake -DCGVIEW=<cgview> -DFILES=<e2e_cgview_files> -DCODE=<a code file> -DCLIENT=<W>x<H>
#       -DSCALING=0|1 [-DXVFB=ON] -DWORK=<dir> -P run_cgview.cmake
#
# cgview headless on a generated game folder whose saved window settings give
# the client size and the scaling mode: three pictures of three formats from
# the CG archive, 60 frames each, captured at the client size; a frame in the
# middle of each picture's time must show the decoded picture, centred, in
# its centre region. A name the game does not have is reported and makes the
# status 1 without stopping the others. With XVFB, cgview runs in a real
# window on an X server instead, driven by keys (see e2e_cgview_files xvfb),
# and the screen with its first picture is left as screen.png.
foreach(var CGVIEW FILES CODE CLIENT SCALING WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_cgview.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarCgview "${CODE}")
string(REPLACE "x" ";" client "${CLIENT}")
list(GET client 0 client_width)
list(GET client 1 client_height)
execute_process(COMMAND "${FILES}" write "${game}" "${home}/Documents/Brimwell/E2EGame/SaveData" ${client_width}
                        ${client_height} ${SCALING} RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's pictures were not written: ${written}")
endif()

if(XVFB)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config"
                          "XDG_DATA_HOME=${home}/.local/share" "${FILES}" xvfb "${CGVIEW}" "${game}" "${WORK}/screen.png"
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE status
                  TIMEOUT 60)
  set(all "${output}${errors}")
  message(STATUS "${all}")
  if(NOT status EQUAL 0 OR all MATCHES "Sanitizer|runtime error:")
    message(FATAL_ERROR "exit status '${status}'\n${all}")
  endif()
  return()
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config"
                        "XDG_DATA_HOME=${home}/.local/share" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual
                        "TOVAR_FRAME_DIR=${frames}" "${CGVIEW}" "${game}" "cg\\wide" "absent" "tall" "photo"
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE status
                TIMEOUT 60)
set(all "${output}${errors}")
if(NOT status EQUAL 1 OR all MATCHES "Sanitizer|runtime error:")
  message(FATAL_ERROR "exit status '${status}' (1 expected for the absent picture)\n${all}")
endif()
if(NOT all MATCHES "cgview: no picture \"absent\"")
  message(FATAL_ERROR "the absent picture is not reported:\n${all}")
endif()

file(GLOB written RELATIVE "${frames}" "${frames}/*.png")
list(LENGTH written count)
if(NOT count EQUAL 180)
  message(FATAL_ERROR "${count} frames written, 180 expected\n${all}")
endif()
# The width and the height of the frame's picture header: the client's.
file(READ "${frames}/frame-000001.png" header OFFSET 16 LIMIT 8 HEX)
math(EXPR wanted_header "(${client_width} << 32) | ${client_height}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" wanted_header "${wanted_header}")
string(LENGTH "${wanted_header}" length)
while(length LESS 16)
  string(PREPEND wanted_header "0")
  math(EXPR length "${length} + 1")
endwhile()
if(NOT header STREQUAL wanted_header)
  message(FATAL_ERROR "the frame is not ${CLIENT}: ${header}")
endif()
foreach(pair "000030;0" "000090;1" "000150;2")
  list(GET pair 0 frame)
  list(GET pair 1 index)
  execute_process(COMMAND "${FILES}" check "${frames}/frame-${frame}.png" ${index}
                  OUTPUT_VARIABLE checked ERROR_VARIABLE checked RESULT_VARIABLE matched)
  message(STATUS "${checked}")
  if(NOT matched EQUAL 0)
    message(FATAL_ERROR "frame ${frame} does not show picture ${index}: ${checked}")
  endif()
endforeach()
