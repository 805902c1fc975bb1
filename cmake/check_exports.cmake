# Checks that a built driver library exports exactly the names of its export
# list: the names of the list's "global:" part must be the library's defined
# dynamic symbols, no more and no fewer.
#   cmake -DLIB=<library> -DEXPORTS=<export list> -DNM=<nm> -P check_exports.cmake
file(READ ${EXPORTS} text)
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}") # comments
set(wanted "")
if(text MATCHES "global:([^}]*)local:")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*[ \t\r\n]*;" names "${CMAKE_MATCH_1}")
  foreach(n ${names})
    string(REGEX REPLACE "[ \t\r\n]*;$" "" n "${n}")
    list(APPEND wanted ${n})
  endforeach()
endif()
list(SORT wanted)

execute_process(COMMAND ${NM} -D --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIB}")
endif()
set(have "")
string(REPLACE "\n" ";" lines "${out}")
foreach(line ${lines})
  # "<address> <type> <name>[@version]"
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^@ ]+)")
    list(APPEND have ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT have)

if(NOT have STREQUAL wanted)
  message(FATAL_ERROR "${LIB} exports\n  [${have}]\nbut its list ${EXPORTS} names\n  [${wanted}]")
endif()
message(STATUS "${LIB}: exactly [${wanted}]")
