# Checks that the application's layers point down only: a lower layer includes
# nothing of a higher one, and the subsystems beside the chain include nothing
# of each other. Run by ctest:
#   cmake -DAPP_DIR=<source>/app -P CheckLayering.cmake
# Prints every offending include and fails when there is one.

if(NOT APP_DIR OR NOT IS_DIRECTORY "${APP_DIR}")
  message(FATAL_ERROR "APP_DIR must name the app folder")
endif()

# The chain, lowest first: each may include the ones before it.
set(chain platform frame sources catalogue playback)
# Beside the chain: each may include the chain, none includes another of
# these, and nothing in the chain includes them.
set(beside novels downloads account)
set(all ${chain} ${beside})

# forbidden_<layer>: the folders whose headers that layer must not include.
list(LENGTH chain chain_length)
set(i 0)
foreach(layer IN LISTS chain)
  math(EXPR next "${i} + 1")
  set(higher)
  if(next LESS chain_length)
    list(SUBLIST chain ${next} -1 higher)
  endif()
  set(forbidden_${layer} ${higher} ${beside})
  set(i ${next})
endforeach()
foreach(layer IN LISTS beside)
  set(others ${beside})
  list(REMOVE_ITEM others ${layer})
  set(forbidden_${layer} ${others})
endforeach()

set(offences 0)
foreach(layer IN LISTS all)
  if(NOT IS_DIRECTORY "${APP_DIR}/${layer}" OR NOT forbidden_${layer})
    continue()
  endif()
  list(JOIN forbidden_${layer} "|" alternatives)
  file(GLOB_RECURSE files "${APP_DIR}/${layer}/*.h" "${APP_DIR}/${layer}/*.cpp" "${APP_DIR}/${layer}/*.qml")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${alternatives})/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH rel "${APP_DIR}" "${f}")
      string(STRIP "${line}" line)
      message("app/${rel}: ${line} (${layer} must not include ${forbidden_${layer}})")
      math(EXPR offences "${offences} + 1")
    endforeach()
  endforeach()
endforeach()

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} include(s) point up the layers")
endif()
message(STATUS "layers point down only")
