# The ready-to-use folders, in the build tree and installed.
#
# In both, the MATLAB folder holds NAME.mexa64 and NAME.m for every module,
# and the Octave folder the same binaries, byte for byte, as NAME.mex, the
# bridge's libmx.so and libmex.so, and NAME.m; both hold Contents.m,
# patchmex.m and patchmex_selftest.m. Then Octave, with only the installed Octave folder on
# its path, runs folders_check.m from an empty folder.
#
# cmake -DBUILD_DIR= -DBUILD_MATLAB= -DBUILD_OCTAVE= -DPREFIX= -DINSTALL_MATLAB=
#       -DINSTALL_OCTAVE= -DMODULES=a,b -DVERSION= -DOCTAVE= -DSCRIPT= -P folders_check.cmake

string(REPLACE "," ";" MODULES "${MODULES}")

function(check_folders matlab octave)
  foreach(module IN LISTS MODULES)
    foreach(file ${matlab}/${module}.mexa64 ${matlab}/${module}.m
                 ${octave}/${module}.mex ${octave}/${module}.m)
      if(NOT EXISTS ${file})
        message(FATAL_ERROR "missing: ${file}")
      endif()
    endforeach()
    file(SHA256 ${matlab}/${module}.mexa64 built)
    file(SHA256 ${octave}/${module}.mex copied)
    if(NOT built STREQUAL copied)
      message(FATAL_ERROR "${octave}/${module}.mex is not ${matlab}/${module}.mexa64")
    endif()
  endforeach()
  foreach(file ${octave}/libmx.so ${octave}/libmex.so ${matlab}/Contents.m ${octave}/Contents.m
               ${matlab}/patchmex.m ${octave}/patchmex.m
               ${matlab}/patchmex_selftest.m ${octave}/patchmex_selftest.m)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "missing: ${file}")
    endif()
  endforeach()
endfunction()

check_folders(${BUILD_MATLAB} ${BUILD_OCTAVE})

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} --prefix ${PREFIX} failed")
endif()
check_folders(${PREFIX}/${INSTALL_MATLAB} ${PREFIX}/${INSTALL_OCTAVE})

string(REPLACE ";" "','" names "${MODULES}")
get_filename_component(octave_name ${INSTALL_OCTAVE} NAME)
file(MAKE_DIRECTORY ${PREFIX}/elsewhere)
execute_process(
  COMMAND ${OCTAVE} --norc --no-history --quiet --path ${PREFIX}/${INSTALL_OCTAVE}
          --eval "folder = '${PREFIX}/${INSTALL_OCTAVE}'; octave_name = '${octave_name}'; matlab_folder = '${PREFIX}/${INSTALL_MATLAB}'; version_text = '${VERSION}'; modules = {'${names}'}; source('${SCRIPT}');"
  WORKING_DIRECTORY ${PREFIX}/elsewhere
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Octave with the installed folder failed")
endif()
