# macOS, on paper: no machine here builds it, so it is kept small enough to
# be checked by reading. A module is a bundle NAME.mexmaca64 (Apple Silicon)
# or NAME.mexmaci64 (Intel), linked against libmx.dylib and libmex.dylib of
# the MATLAB installation MATLAB_ROOT (bin/maca64 or bin/maci64), exporting
# only _mexFunction by the list mex_exports.txt, since ld64 has no version
# scripts. One architecture per build tree.
#
# Included before host/, which knows Linux's library folder only: on macOS
# it then builds just the stand-in, and patchmex_macos_module gives the
# modules MATLAB's libraries. The tests (ELF, the stand-in host, valgrind)
# and the Octave bridge are Linux-only and off here.

if(APPLE)
  if(NOT MATLAB_ROOT)
    message(FATAL_ERROR "macOS: set -DMATLAB_ROOT=/Applications/MATLAB_R20xxx.app")
  endif()
  set(patchmex_arch ${CMAKE_OSX_ARCHITECTURES})
  if(NOT patchmex_arch)
    set(patchmex_arch ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  if(patchmex_arch STREQUAL "arm64")
    set(PATCHMEX_MACOS_MEXEXT mexmaca64)
    set(patchmex_matlab_libdir ${MATLAB_ROOT}/bin/maca64)
  elseif(patchmex_arch STREQUAL "x86_64")
    set(PATCHMEX_MACOS_MEXEXT mexmaci64)
    set(patchmex_matlab_libdir ${MATLAB_ROOT}/bin/maci64)
  else()
    message(FATAL_ERROR "macOS: one architecture, arm64 or x86_64, not \"${patchmex_arch}\"")
  endif()
  patchmex_matlab_libraries(PATCHMEX_MACOS_MATLAB_LIBS ${patchmex_matlab_libdir} dylib)
  set(MATLAB_ROOT "")
  set(PATCHMEX_TESTS OFF)
  set(PATCHMEX_OCTAVE OFF)
endif()

# patchmex_macos_module(NAME)
#
# On macOS, the module NAME gets the Mac suffix, MATLAB's libraries and the
# export list in place of the Linux ones (its link options are replaced
# whole: --version-script and the other GNU ld options mean nothing to ld64).
# No RUNPATH: MATLAB's libraries are named @rpath/lib*.dylib and MATLAB's own
# rpath finds them. Elsewhere it does nothing.
function(patchmex_macos_module name)
  if(NOT APPLE)
    return()
  endif()
  set(exports ${PROJECT_SOURCE_DIR}/cmake/mex_exports.txt)
  set_target_properties(${name} PROPERTIES
    SUFFIX .${PATCHMEX_MACOS_MEXEXT}
    INSTALL_RPATH ""
    LINK_OPTIONS "LINKER:-exported_symbols_list,${exports};LINKER:-undefined,error")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${exports})
  set_property(TARGET patchmex_host PROPERTY INTERFACE_LINK_LIBRARIES ${PATCHMEX_MACOS_MATLAB_LIBS})
endfunction()
