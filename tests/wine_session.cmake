# cmake -DMODE=start|stop -DWINE= -DWINESERVER= -P wine_session.cmake, with
# WINEPREFIX set.
#   start: makes or updates the prefix; this starts the run's wineserver.
#   stop:  stops that server and waits until it has gone.
if(MODE STREQUAL "start")
  # Booting a prefix without a display only reports what it cannot show.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEDEBUG=-all ${WINE} wineboot --init
    RESULT_VARIABLE rc OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "wineboot failed (${rc}) for $ENV{WINEPREFIX}")
  endif()
elseif(MODE STREQUAL "stop")
  execute_process(COMMAND ${WINESERVER} -k RESULT_VARIABLE rc)
  execute_process(COMMAND ${WINESERVER} -w)
  message(STATUS "wineserver of $ENV{WINEPREFIX} stopped")
else()
  message(FATAL_ERROR "MODE must be start or stop")
endif()
