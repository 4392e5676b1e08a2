# cmake -DLINUX_PROGRAM= -DEMULATOR=a,b -DOTHER_PROGRAM= -DOTHER=Windows|ARM64 -DOUT=folder
#       -P identity_check.cmake
#
# Runs the identity calls with the x86-64 Linux build and with the other
# build, under its emulator (Wine, qemu), and fails unless both wrote the same
# file, byte for byte, of at least 10 000 calls. On a difference, shows the
# first differing lines.
file(MAKE_DIRECTORY ${OUT})
if(NOT EXISTS ${LINUX_PROGRAM})
  message(FATAL_ERROR "no ${LINUX_PROGRAM}: the Linux build comes first "
    "(make build, or cmake -S . -B build && cmake --build build)")
endif()
string(REPLACE "," ";" EMULATOR "${EMULATOR}")
set(run_LINUX ${LINUX_PROGRAM})
set(run_${OTHER} ${EMULATOR} ${OTHER_PROGRAM})
foreach(platform LINUX ${OTHER})
  set(file ${OUT}/${platform}.txt)
  file(REMOVE ${file})
  execute_process(COMMAND ${run_${platform}} ${file} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${file})
    message(FATAL_ERROR "${platform} identity run failed (${rc}): ${run_${platform}}")
  endif()
endforeach()

# One line per call.
set(modules simscan stackrank tilestrip vecshift tilemerge tileadd simgroup tilepick)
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

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/LINUX.txt ${OUT}/${OTHER}.txt
  RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  execute_process(COMMAND diff ${OUT}/LINUX.txt ${OUT}/${OTHER}.txt OUTPUT_VARIABLE diff)
  string(SUBSTRING "${diff}" 0 4000 diff)
  message(FATAL_ERROR "Linux and ${OTHER} results differ (< Linux, > ${OTHER}):\n${diff}")
endif()
message(STATUS "${calls} calls: Linux and ${OTHER} results identical")
