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
include(${CMAKE_CURRENT_LIST_DIR}/vmrun_transcript.cmake)
get_filename_component(name "${PROGRAM}" NAME)
vmrun_transcript(WORK "${WORK}" PROGRAM "${PROGRAM}" EXPECTED "${EXPECTED}" LABEL "${name}")

file(GLOB_RECURSE dumps "${WORK}/*.asd")
if(dumps)
  message(FATAL_ERROR "vmrun ${name} wrote a dump without a resume entry: ${dumps}")
endif()
