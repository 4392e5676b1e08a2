# unpacked_selftest(ARCHIVE DIR FOLDER OCTAVE): unpacks the tar.gz ARCHIVE
# into DIR and runs patchmex_selftest in OCTAVE with an empty environment and
# DIR/FOLDER on its path, nothing of the build in sight; stops the script
# unless it passes. Sets selftest_report to what it printed.
function(unpacked_selftest archive dir folder octave)
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND tar xzf ${archive} WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${archive}")
  endif()
  execute_process(
    COMMAND env -i PATH=/usr/bin:/bin HOME=${dir}
            ${octave} --norc --no-history --quiet --path ${dir}/${folder}
            --eval "exit(~patchmex_selftest())"
    WORKING_DIRECTORY ${dir}
    OUTPUT_VARIABLE report RESULT_VARIABLE rc)
  message(STATUS "${report}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "patchmex_selftest failed in the unpacked ${archive}")
  endif()
  set(selftest_report "${report}" PARENT_SCOPE)
endfunction()
