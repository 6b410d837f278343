# cmake -DCHECK=<check_module_layering.cmake> -DWORK=<folder> -P check_module_layering_test.cmake
#
# The layering check must refuse an include that goes up the order, in the
# sources and in the tests that mirror them, and accept one that goes down.
function(run_check expect_failure label)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK}/src -DTEST_DIR=${WORK}/tests -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
  if(expect_failure AND result EQUAL 0)
    message(FATAL_ERROR "${label}: the check accepted an upward include")
  elseif(NOT expect_failure AND NOT result EQUAL 0)
    message(FATAL_ERROR "${label}: the check refused a sound tree:\n${error}")
  endif()
endfunction()

function(tree label file line expect_failure)
  file(REMOVE_RECURSE ${WORK})
  file(WRITE ${WORK}/src/cg/manager/cg_manager.h "#include \"cg/codecs/cg_decoder.h\"\n")
  file(WRITE ${WORK}/src/parts/core/gui_model.h "#include \"cg/sprites/sprite.h\"\n")
  file(WRITE ${WORK}/${file} "${line}\n")
  run_check(${expect_failure} "${label}")
endfunction()

tree("downward include" src/cg/text/a.cpp "#include \"cg/graph/graph.h\"" FALSE)
tree("decoder reaching the sprites" src/cg/codecs/a.cpp "#include \"cg/sprites/sprite.h\"" TRUE)
tree("parts core reaching its sprites" src/parts/core/a.cpp "#include \"parts/sprites/part.h\"" TRUE)
tree("3D reaching the parts engine" src/scene3d/a.cpp "#include \"parts/core/gui_engine.h\"" TRUE)
tree("codec test reaching the manager" tests/cg/codecs/a_test.cpp "#include \"cg/manager/cg_manager.h\"" TRUE)
tree("debug file reaching the debugger host" tests/debugger/debugfile/a_test.cpp
     "#include \"debugger/host/plugin_host.h\"" TRUE)
tree("an unlisted folder" src/parts/extra/a.cpp "#include \"foundation/strings.h\"" TRUE)
file(REMOVE_RECURSE ${WORK})
