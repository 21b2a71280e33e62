# Fails unless the dynamic symbol table of LIBRARY defines exactly the names
# listed in the version script MAP (the C interface), nothing more or less.
# Usage: cmake -DNM=<nm> -DLIBRARY=<libGleanor.so> -DMAP=<gleanor.map> -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var NM LIBRARY MAP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_exports: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_exports: ${NM} failed on ${LIBRARY}: ${err}")
endif()

# Every defined dynamic symbol, whatever its kind (code, data, weak, unique).
set(exported "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+) ([A-Za-z]) ")
    set(name "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "@.*$" "" name "${name}")
    list(APPEND exported "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES exported)

# The names of the version script's global section.
file(READ ${MAP} map)
string(REGEX MATCH "global:([^}]*)local:" section "${map}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" wanted "${CMAKE_MATCH_1}")
list(LENGTH wanted count)
if(count EQUAL 0)
  message(FATAL_ERROR "check_exports: no global names found in ${MAP}")
endif()

set(extra ${exported})
list(REMOVE_ITEM extra ${wanted})
set(missing ${wanted})
if(exported)
  list(REMOVE_ITEM missing ${exported})
endif()
if(extra OR missing)
  message(FATAL_ERROR "check_exports: ${LIBRARY}\n  exported but not in the interface: ${extra}\n"
                      "  in the interface but not exported: ${missing}")
endif()
message(STATUS "check_exports: ${LIBRARY} exports exactly the ${count} functions of the interface")
