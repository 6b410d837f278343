# include(expect_log_lines.cmake); tovar_expect_log_lines(<log text> <file>)
#
# Every line of the file must stand in the log as a whole line, in the
# file's order.
function(tovar_expect_log_lines log file)
  file(STRINGS "${file}" expected)
  set(at 0)
  foreach(line IN LISTS expected)
    string(FIND "${log}" "${line}\n" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "the log does not hold '${line}':\n${log}")
    endif()
    if(found LESS at)
      message(FATAL_ERROR "'${line}' is out of order:\n${log}")
    endif()
    set(at ${found})
  endforeach()
endfunction()
