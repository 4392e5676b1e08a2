# Tests under Wine: headless, in a prefix inside the build tree, with one
# wineserver per CTest run, which the fixture's setup starts and its cleanup
# stops.
#
# Wine's err messages stay on (only its fixme notes are silenced): a module
# that cannot load shows why, besides the loader error the stand-in reports.

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "Windows tests need Wine (Debian wine64), none found; -DPATCHMEX_TESTS=OFF builds without them")
endif()
list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 patchmex_wine)
set(PATCHMEX_CROSS_PREFIX wine)
set(patchmex_emulator ${patchmex_wine})
get_filename_component(patchmex_wine_dir ${patchmex_wine} DIRECTORY)
# The server that belongs to this loader.
find_program(PATCHMEX_WINESERVER NAMES wineserver64 wineserver HINTS ${patchmex_wine_dir}
  DOC "Wine's server, of the same installation as the loader")
if(NOT PATCHMEX_WINESERVER)
  message(FATAL_ERROR "Windows tests: no wineserver beside ${patchmex_wine}")
endif()

set(PATCHMEX_WINE_ENV
  WINEPREFIX=${PROJECT_BINARY_DIR}/wine
  WINEDEBUG=fixme-all
  # No Mono or Gecko installer while the prefix is made; no window.
  WINEDLLOVERRIDES=mscoree,mshtml=
  DISPLAY=)

foreach(mode start stop)
  add_test(NAME wine.${mode}
    COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DWINE=${patchmex_wine}
            -DWINESERVER=${PATCHMEX_WINESERVER} -P ${CMAKE_CURRENT_LIST_DIR}/wine_session.cmake)
  set_tests_properties(wine.${mode} PROPERTIES ENVIRONMENT "${PATCHMEX_WINE_ENV}")
endforeach()
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)

# patchmex_cross_test(NAME COMMAND...): a test that needs the Wine session.
# An executable target as COMMAND runs under the emulator (CMake prepends it).
function(patchmex_cross_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED wine ENVIRONMENT "${PATCHMEX_WINE_ENV}")
endfunction()
