# cmake -DLINUX_PROGRAM= -DWINE=loader -DWINDOWS_PROGRAM= -DOUT=folder -P identity_check.cmake
#
# Runs the identity calls with the Linux build and with the Windows build and
# fails unless both wrote the same file, byte for byte, of at least 10 000
# calls. On a difference, shows the first differing lines.
file(MAKE_DIRECTORY ${OUT})
set(run_LINUX ${LINUX_PROGRAM})
set(run_WINDOWS ${WINE} ${WINDOWS_PROGRAM})
foreach(platform LINUX WINDOWS)
  set(file ${OUT}/${platform}.txt)
  file(REMOVE ${file})
  execute_process(COMMAND ${run_${platform}} ${file} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${file})
    message(FATAL_ERROR "${platform} identity run failed (${rc}): ${run_${platform}}")
  endif()
endforeach()

# One line per call.
set(modules simscan stackrank tilestrip vecshift tilemerge tileadd)
string(REPLACE ";" "|" names "${modules}")
file(STRINGS ${OUT}/LINUX.txt records REGEX "^(${names}) [0-9]+ nlhs")
list(LENGTH records calls)
if(NOT calls GREATER_EQUAL 10000)
  message(FATAL_ERROR "only ${calls} calls compared; at least 10000 are needed")
endif()
# And at least 3000 of each module.
set(before ${calls})
foreach(module IN LISTS modules)
  list(FILTER records EXCLUDE REGEX "^${module} ")
  list(LENGTH records left)
  math(EXPR made "${before} - ${left}")
  if(made LESS 3000)
    message(FATAL_ERROR "only ${made} calls of ${module} compared; at least 3000 are needed")
  endif()
  set(before ${left})
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/LINUX.txt ${OUT}/WINDOWS.txt
  RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  execute_process(COMMAND diff ${OUT}/LINUX.txt ${OUT}/WINDOWS.txt OUTPUT_VARIABLE diff)
  string(SUBSTRING "${diff}" 0 4000 diff)
  message(FATAL_ERROR "Linux and Windows results differ (< Linux, > Windows):\n${diff}")
endif()
message(STATUS "${calls} calls: Linux and Windows results identical")
