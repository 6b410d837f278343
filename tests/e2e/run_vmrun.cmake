# cmake -DVMRUN=<vmrun> -DPROGRAM=<file.ain> -DEXPECTED=<file.expected> -DWORK=<dir> -P run_vmrun.cmake
#
# Runs the program through vmrun in a folder of its own and compares what it
# prints with the expected transcript byte for byte; on a mismatch the
# difference is printed. The folder must hold no error dump afterwards: the
# runner keeps no resume entry to dump.
foreach(var VMRUN PROGRAM EXPECTED WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_vmrun.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(name "${PROGRAM}" NAME)
file(COPY "${PROGRAM}" DESTINATION "${WORK}")
execute_process(COMMAND "${VMRUN}" "${WORK}/${name}"
                WORKING_DIRECTORY "${WORK}"
                OUTPUT_FILE "${WORK}/actual.txt"
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vmrun ${name} exited with ${status}\n${errors}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/actual.txt" "${EXPECTED}"
                RESULT_VARIABLE different)
if(different)
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND "${DIFF}" -u "${EXPECTED}" "${WORK}/actual.txt" OUTPUT_VARIABLE delta)
  else()
    file(READ "${WORK}/actual.txt" delta)
  endif()
  message(FATAL_ERROR "the transcript of ${name} differs from ${EXPECTED}:\n${delta}")
endif()

file(GLOB_RECURSE dumps "${WORK}/*.asd")
if(dumps)
  message(FATAL_ERROR "vmrun ${name} wrote a dump without a resume entry: ${dumps}")
endif()
