# tovar_assemble_ain(<target> SOURCE <file.asm> OUTPUT <file.ain> [CODEPAGE <n>])
#
# Assembles a source text into a code file at build time. A relative SOURCE
# is taken from the calling folder, a relative OUTPUT from its build folder.
# Names and strings are converted from UTF-8 to code page 936 (the runtime's
# default) unless CODEPAGE names another; CODEPAGE 0 keeps the source bytes.
# The target is part of the default build; other targets may depend on it.
# The files the source includes are found by the assembler, which lists them
# in a depfile: editing one assembles the source again.
function(tovar_assemble_ain target)
  cmake_parse_arguments(A "" "SOURCE;OUTPUT;CODEPAGE" "" ${ARGN})
  if(NOT A_SOURCE OR NOT A_OUTPUT)
    message(FATAL_ERROR "tovar_assemble_ain(${target}) needs SOURCE and OUTPUT")
  endif()
  if(NOT DEFINED A_CODEPAGE)
    set(A_CODEPAGE 936)
  endif()
  get_filename_component(source "${A_SOURCE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(output "${A_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(output_dir "${output}" DIRECTORY)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${output_dir}"
    COMMAND ainasm --codepage ${A_CODEPAGE} --depfile "${output}.d" "${source}" "${output}"
    DEPENDS ainasm "${source}"
    DEPFILE "${output}.d"
    COMMENT "Assembling ${A_SOURCE}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()
