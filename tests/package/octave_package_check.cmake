# The Octave package, as an Octave user installs it: tools/package.sh makes
# patchmex-VERSION-octave-linux-ARCH.tar.gz from the Octave folder; in a
# temporary HOME with pkg's prefix and lists below it, one Octave session
# installs it, the installed folder passes check_octave_folder.sh, a later
# session loads it, runs patchmex_selftest and a call of each module, unloads
# and uninstalls it; afterwards nothing is left below the prefix.
#
# cmake -DSOURCE_DIR= -DBUILD_DIR= -DOCTAVE_DIR= -DARCH= -DWORK= -DVERSION=
#       -DMODULES=a,b -DOCTAVE= -P octave_package_check.cmake

string(REPLACE "," "','" modules "${MODULES}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home/octave-packages)
set(prefix ${WORK}/home/octave-packages)
set(archive ${WORK}/dist/patchmex-${VERSION}-octave-linux-${ARCH}.tar.gz)
execute_process(
  COMMAND sh ${SOURCE_DIR}/tools/package.sh ${VERSION} ${BUILD_DIR} ${WORK}/dist "" ""
          ${ARCH}=${OCTAVE_DIR}
  OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${archive})
  message(FATAL_ERROR "tools/package.sh did not write ${archive}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${archive} OUTPUT_VARIABLE listing)
set(top patchmex-${VERSION}-octave-linux-${ARCH})
string(REPLACE "," ";" module_list "${MODULES}")
set(entries DESCRIPTION COPYING INDEX inst/libmx.so inst/libmex.so inst/Contents.m
  inst/patchmex.m inst/patchmex_selftest.m)
foreach(module IN LISTS module_list)
  list(APPEND entries inst/${module}.mex inst/${module}.m)
endforeach()
foreach(entry IN LISTS entries)
  string(FIND "${listing}" "${top}/${entry}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${archive} holds no ${top}/${entry}:\n${listing}")
  endif()
endforeach()

function(octave_session phase)
  execute_process(
    COMMAND env -i PATH=/usr/bin:/bin HOME=${WORK}/home
            ${OCTAVE} --norc --no-history --quiet
            --eval "phase = '${phase}'; archive = '${archive}'; prefix = '${prefix}'; modules = {'${modules}'}; source('${CMAKE_CURRENT_LIST_DIR}/octave_package_check.m');"
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Octave package: the ${phase} session failed")
  endif()
endfunction()

octave_session(install)
execute_process(
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_octave_folder.sh ${prefix}/packages/patchmex-${VERSION}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed package fails check_octave_folder.sh")
endif()
octave_session(use)

# What pkg may keep: its lists, naming no package.
file(GLOB_RECURSE left LIST_DIRECTORIES true ${prefix}/*)
foreach(path IN LISTS left)
  get_filename_component(name ${path} NAME)
  if(IS_DIRECTORY ${path})
    file(GLOB inside ${path}/*)
    if(inside OR NOT name MATCHES "^(packages|arch)$")
      message(FATAL_ERROR "left after pkg uninstall: ${path}/")
    endif()
  elseif(name MATCHES "^(local|global)_list$")
    file(READ ${path} text)
    if(text MATCHES "patchmex")
      message(FATAL_ERROR "${path} still names patchmex after pkg uninstall")
    endif()
  else()
    message(FATAL_ERROR "left after pkg uninstall: ${path}")
  endif()
endforeach()
# Nor anything else in HOME.
file(GLOB home LIST_DIRECTORIES true ${WORK}/home/* ${WORK}/home/.*)
if(NOT home STREQUAL "${prefix}")
  message(FATAL_ERROR "HOME holds more than ${prefix}: ${home}")
endif()
message(STATUS "pkg install, load and uninstall of ${top}.tar.gz: nothing left")
