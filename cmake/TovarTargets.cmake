# Compile settings shared by every target of our own.

# Sanitizers apply to the whole build so that libraries and tests agree.
if(TOVAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TOVAR_TSAN)
  if(TOVAR_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
endif()

# Saved and dumped float values must be the same on every machine.
add_compile_options(-ffp-contract=off)

# Objects name their sources relative to the source root, so that a build in
# another clone makes the same objects and the compiler cache can share them.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)

# Unity builds compile a target's sources in batches, so that the headers they
# share are parsed once a batch. Names at file scope (anonymous namespaces,
# static helpers) must be distinct across the .cpp files of a target.
# Libraries go in batches of 24 (a third less compile time than batches of 8);
# the tests in CMake's 8, as their files repeat local names.
option(TOVAR_UNITY_BUILD "Compile the libraries and tests in batches of sources" ON)
function(tovar_unity_build target)
  cmake_parse_arguments(U "" "BATCH" "" ${ARGN})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${TOVAR_UNITY_BUILD})
  if(U_BATCH)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${U_BATCH})
  endif()
endfunction()

# tovar_apply_warnings(target): our own code builds warning-free.
function(tovar_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                         -Wnon-virtual-dtor -Wno-missing-field-initializers)
  if(TOVAR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 at -O2 and above reports std::string's operator+ with a literal,
  # inlined from libstdc++, as an overlapping copy, a copy past an array, or
  # a copy or read of more than the object holds (GCC bugs 105329 and
  # 105651), in many files; the warnings say nothing about our code there,
  # and the sanitizer build checks those bounds at run time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread
                           -Wno-array-bounds)
  endif()
endfunction()

# tovar_module(name DIR dir [DEPS ...] [PRIVATE_DEPS ...] [EXCLUDE file ...]):
# one static library per source folder; sources are every .cpp directly in
# that folder and in its sub-folders, but the excluded ones (relative paths).
function(tovar_module name)
  cmake_parse_arguments(M "" "DIR" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${M_DIR}/*.cpp")
  foreach(excluded IN LISTS M_EXCLUDE)
    list(REMOVE_ITEM srcs "${M_DIR}/${excluded}")
  endforeach()
  if(NOT srcs)
    # A module folder that holds only headers so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  tovar_apply_warnings(${name})
  tovar_unity_build(${name} BATCH 24)
  if(TOVAR_FUZZ_COVERAGE)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
