# cmake -DCGVIEW=<cgview> -DFILES=<e2e_cgview_files> -DCODE=<a code file> -DCLIENT=<W>x<H>
#       -DSCALING=0|1 [-DCHECK=plain|scaled|resize] [-DRESIZE=<W>x<H>] [-DXVFB=ON] -DWORK=<dir>
#       -P run_cgview.cmake
#
# cgview headless on a generated game folder whose saved window settings give
# the client size and the scaling mode, with pictures of every format (and a
# difference CG) from the CG archive, 8 frames each, captured at the client
# size. By CHECK:
# - plain (the default): every picture, and a name the game does not have
#   (reported, and the status 1, without stopping the others); a frame in the
#   middle of each picture's time must show the decoded picture, centred,
#   unscaled in its centre region;
# - scaled: two pictures whose frames scale the view into the client; each
#   must match the view scaled by the mode's filter, worked out by the
#   checker;
# - resize: two pictures, the client resized to RESIZE by a size event early
#   in the first; frames after it must have the new size and equal those of a
#   run that starts at that size.
# With XVFB, cgview runs in a real window on an X server instead, driven by
# keys (see e2e_cgview_files xvfb), and the screen with its first picture is
# left as screen.png.
foreach(var CGVIEW FILES CODE CLIENT SCALING WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_cgview.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT DEFINED CHECK)
  set(CHECK plain)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_folder(TovarCgview "${CODE}")
set(saves "${home}/Documents/Brimwell/E2EGame/SaveData")

# write_pictures(CLIENT): the archive and the saved window settings.
function(write_pictures client_size)
  string(REPLACE "x" ";" client "${client_size}")
  list(GET client 0 width)
  list(GET client 1 height)
  execute_process(COMMAND "${FILES}" write "${game}" "${saves}" ${width} ${height} ${SCALING}
                  RESULT_VARIABLE written)
  if(NOT written EQUAL 0)
    message(FATAL_ERROR "the game's pictures were not written: ${written}")
  endif()
endfunction()
write_pictures(${CLIENT})

if(XVFB)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config"
                          "XDG_DATA_HOME=${home}/.local/share" "${FILES}" xvfb "${CGVIEW}" "${game}" "${WORK}/screen.png"
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE status
                  TIMEOUT 600)
  set(all "${output}${errors}")
  fail_on_frame_check("" "${all}")
  message(STATUS "${all}")
  if(NOT status EQUAL 0 OR all MATCHES "Sanitizer|runtime error:")
    message(FATAL_ERROR "exit status '${status}'\n${all}")
  endif()
  return()
endif()

set(frames_each 8)
# The pictures by their names, in the order of e2e_cgview_files' table.
set(names "cg\\wide" tall photo mask scene badge diff)

# run_cgview(FRAME_DIR STATUS [NAME=VALUE...] -- NAME...): cgview on the
# game, its frames into FRAME_DIR; its exit status must be STATUS. Sets `all`.
function(run_cgview frame_dir wanted_status)
  cmake_parse_arguments(R "" "" "ENV;NAMES" ${ARGN})
  file(MAKE_DIRECTORY "${frame_dir}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config"
                          "XDG_DATA_HOME=${home}/.local/share" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual
                          "TOVAR_FRAME_DIR=${frame_dir}" ${R_ENV} "${CGVIEW}" --frames=${frames_each} "${game}"
                          ${R_NAMES}
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE status
                  TIMEOUT 600)
  set(printed "${output}${errors}")
  if(NOT status EQUAL wanted_status OR printed MATCHES "Sanitizer|runtime error:")
    message(FATAL_ERROR "exit status '${status}' (${wanted_status} expected)\n${printed}")
  endif()
  fail_on_frame_check("" "${printed}")
  set(all "${printed}" PARENT_SCOPE)
endfunction()

# frame_name(OUT PICTURE): the frame in the middle of the picture's time.
function(frame_name out picture)
  math(EXPR number "${picture} * ${frames_each} + ${frames_each} / 2")
  string(LENGTH "${number}" length)
  math(EXPR zeros "6 - ${length}")
  string(REPEAT "0" ${zeros} padding)
  set(${out} "frame-${padding}${number}.png" PARENT_SCOPE)
endfunction()

# expect_frame_size(FRAME_FILE W H): the width and the height in its PNG header.
function(expect_frame_size frame_file width height)
  file(READ "${frame_file}" header OFFSET 16 LIMIT 8 HEX)
  math(EXPR wanted "(${width} << 32) | ${height}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" wanted "${wanted}")
  string(LENGTH "${wanted}" length)
  while(length LESS 16)
    string(PREPEND wanted "0")
    math(EXPR length "${length} + 1")
  endwhile()
  if(NOT header STREQUAL wanted)
    message(FATAL_ERROR "${frame_file} is not ${width}x${height}: ${header}")
  endif()
endfunction()

# check_frame(ARGUMENT...): e2e_cgview_files with the arguments must agree.
function(check_frame)
  execute_process(COMMAND "${FILES}" ${ARGN} OUTPUT_VARIABLE checked ERROR_VARIABLE checked RESULT_VARIABLE matched)
  message(STATUS "${checked}")
  if(NOT matched EQUAL 0)
    message(FATAL_ERROR "e2e_cgview_files ${ARGN} disagrees: ${checked}")
  endif()
endfunction()

string(REPLACE "x" ";" client "${CLIENT}")
list(GET client 0 client_width)
list(GET client 1 client_height)

if(CHECK STREQUAL "plain")
  set(shown ${names})
  list(INSERT shown 1 absent)
  run_cgview("${frames}" 1 NAMES ${shown})
  if(NOT all MATCHES "cgview: no picture \"absent\"")
    message(FATAL_ERROR "the absent picture is not reported:\n${all}")
  endif()
  list(LENGTH names count)
  file(GLOB written RELATIVE "${frames}" "${frames}/*.png")
  list(LENGTH written written_count)
  math(EXPR wanted_count "${count} * ${frames_each}")
  if(NOT written_count EQUAL wanted_count)
    message(FATAL_ERROR "${written_count} frames written, ${wanted_count} expected\n${all}")
  endif()
  expect_frame_size("${frames}/frame-000001.png" ${client_width} ${client_height})
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    frame_name(frame ${index})
    check_frame(check "${frames}/${frame}" ${index})
  endforeach()
elseif(CHECK STREQUAL "scaled")
  run_cgview("${frames}" 0 NAMES "cg\\wide" tall)
  foreach(index 0 1)
    frame_name(frame ${index})
    expect_frame_size("${frames}/${frame}" ${client_width} ${client_height})
    check_frame(checkscaled "${frames}/${frame}" ${index} 1280 720 ${SCALING})
  endforeach()
elseif(CHECK STREQUAL "resize")
  string(REPLACE "x" ";" resized "${RESIZE}")
  list(GET resized 0 resized_width)
  list(GET resized 1 resized_height)
  # At the second frame of the first picture, on the virtual clock.
  file(WRITE "${WORK}/input.txt" "+30 size ${resized_width} ${resized_height}\n")
  run_cgview("${frames}" 0 ENV "TOVAR_INPUT_SCRIPT=${WORK}/input.txt" NAMES "cg\\wide" tall)
  expect_frame_size("${frames}/frame-000001.png" ${client_width} ${client_height})
  # The same pictures in a run that starts at the new size.
  write_pictures(${RESIZE})
  run_cgview("${WORK}/started" 0 NAMES "cg\\wide" tall)
  # The first picture's last frame and the second's middle one.
  frame_name(second 1)
  foreach(frame frame-00000${frames_each}.png ${second})
    expect_frame_size("${frames}/${frame}" ${resized_width} ${resized_height})
    check_frame(compare "${frames}/${frame}" "${WORK}/started/${frame}")
  endforeach()
else()
  message(FATAL_ERROR "unknown CHECK ${CHECK}")
endif()
