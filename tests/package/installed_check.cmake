# Installs BUILD_DIR into PREFIX, then runs installed_check.m in Octave with
# only the installed Octave folder on the path, from an empty folder.
#
# cmake -DBUILD_DIR= -DPREFIX= -DINSTALL_MATLAB= -DINSTALL_OCTAVE= -DVERSION=
#       -DMODULES=a,b -DOCTAVE= -DSCRIPT= -P installed_check.cmake

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} --prefix ${PREFIX} failed")
endif()
file(MAKE_DIRECTORY ${PREFIX}/elsewhere)
get_filename_component(octave_name ${INSTALL_OCTAVE} NAME)
string(REPLACE "," "','" names "${MODULES}")
execute_process(
  COMMAND ${OCTAVE} --norc --no-history --quiet --path ${PREFIX}/${INSTALL_OCTAVE}
          --eval "octave_name = '${octave_name}'; matlab_folder = '${PREFIX}/${INSTALL_MATLAB}'; version_text = '${VERSION}'; modules = {'${names}'}; source('${SCRIPT}');"
  WORKING_DIRECTORY ${PREFIX}/elsewhere
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed folders failed their check")
endif()
