# What the archive checks share: make package's archives made twice, and an
# archive unpacked and self-tested.

# package_twice(SOURCE_DIR VERSION BUILD_DIR WORK WINDOWS AARCH64 PACKAGES
# [TOUCH...]): runs tools/package.sh (PACKAGES: its ARCH=FOLDER arguments, a
# list, possibly empty) into WORK/first and then WORK/second, with the
# umasks 022 and 077 and the files TOUCH touched in between, which must not
# change a byte.
function(package_twice source_dir version build_dir work windows aarch64 packages)
  foreach(run first second)
    if(run STREQUAL "second")
      execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
      if(ARGN)
        execute_process(COMMAND ${CMAKE_COMMAND} -E touch ${ARGN})
      endif()
      set(umask 077)
    else()
      set(umask 022)
    endif()
    execute_process(
      COMMAND sh -c "umask ${umask} && exec sh \"$0\" \"$@\"" ${source_dir}/tools/package.sh
              ${version} ${build_dir} ${work}/${run} ${windows} ${aarch64} ${packages}
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "tools/package.sh failed")
    endif()
  endforeach()
endfunction()

# same_bytes_twice(WORK ARCHIVE...): stops the script unless each ARCHIVE of
# WORK/first has the bytes of the one in WORK/second.
function(same_bytes_twice work)
  foreach(archive IN LISTS ARGN)
    if(NOT EXISTS ${work}/first/${archive})
      message(FATAL_ERROR "tools/package.sh made no ${archive}")
    endif()
    file(SHA256 ${work}/first/${archive} first)
    file(SHA256 ${work}/second/${archive} second)
    if(NOT first STREQUAL second)
      message(FATAL_ERROR "${archive} differs between two runs")
    endif()
    message(STATUS "${archive}: the same bytes twice (${first})")
  endforeach()
endfunction()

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
