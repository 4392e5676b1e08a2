# cmake -DEMULATOR=a,b -DPROGRAM= -DLIBS=a,b -DMODULES=a,b -DDIR= -P load_alone.cmake
#
# Puts the load_alone program, the host's libraries and the modules, and
# nothing else, into a fresh folder and runs the program there on each module.
foreach(list EMULATOR LIBS MODULES)
  string(REPLACE "," ";" ${list} "${${list}}")
endforeach()
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
file(COPY ${PROGRAM} ${LIBS} ${MODULES} DESTINATION ${DIR})
set(names)
foreach(module IN LISTS MODULES)
  get_filename_component(name ${module} NAME_WE)
  list(APPEND names ${name})
endforeach()
get_filename_component(program ${PROGRAM} NAME)
execute_process(COMMAND ${EMULATOR} ${DIR}/${program} ${names}
  WORKING_DIRECTORY ${DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a module did not load beside the host's libraries alone (${rc})")
endif()
