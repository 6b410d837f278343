# include(frame_check.cmake) gives the end-to-end runners the frame check's
# verdict: every run of the runtime in these tests has TOVAR_CHECK_FRAMES=1
# (set for every test in CMakeLists.txt), which logs a line beginning
# "frame check:" for a frame that differs from the whole redraw.

# fail_on_frame_check(LABEL TEXT): fails the test when the text holds such
# a line, naming it.
function(fail_on_frame_check label text)
  string(REGEX MATCH "frame check:[^\n]*" line "${text}")
  if(line)
    message(FATAL_ERROR "${label}a stale frame: ${line}\n${text}")
  endif()
endfunction()
