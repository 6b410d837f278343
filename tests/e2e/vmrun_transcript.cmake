# vmrun_transcript(WORK <dir> PROGRAM <file.ain> EXPECTED <file.expected> LABEL <text> [ARGS ...]):
# runs vmrun (the VMRUN variable) with ARGS on the program copied into WORK
# and compares what it prints with the expected transcript byte for byte; on
# a mismatch the difference is printed.
function(vmrun_transcript)
  cmake_parse_arguments(R "" "WORK;PROGRAM;EXPECTED;LABEL" "ARGS" ${ARGN})
  get_filename_component(name "${R_PROGRAM}" NAME)
  file(COPY "${R_PROGRAM}" DESTINATION "${R_WORK}")
  execute_process(COMMAND "${VMRUN}" ${R_ARGS} "${R_WORK}/${name}"
                  WORKING_DIRECTORY "${R_WORK}"
                  OUTPUT_FILE "${R_WORK}/actual.txt"
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "vmrun ${name} exited with ${status}\n${errors}")
  endif()

  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${R_WORK}/actual.txt" "${R_EXPECTED}"
                  RESULT_VARIABLE different)
  if(different)
    find_program(DIFF diff)
    if(DIFF)
      execute_process(COMMAND "${DIFF}" -u "${R_EXPECTED}" "${R_WORK}/actual.txt" OUTPUT_VARIABLE delta)
    else()
      file(READ "${R_WORK}/actual.txt" delta)
    endif()
    message(FATAL_ERROR "the transcript of ${R_LABEL} differs from ${R_EXPECTED}:\n${delta}\n${errors}")
  endif()
endfunction()
