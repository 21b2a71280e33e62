# Compiler options shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The test suites use precompiled headers, which ccache caches only with
  # these sloppiness settings.
  set(YJ_CCACHE ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${YJ_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${YJ_CCACHE})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(YJ_SANITIZE)
  set(YJ_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${YJ_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz build instruments everything for libFuzzer's coverage feedback.
# clang 14 cannot emit the coverage tables of coroutines together with the
# function-type check of UBSan ("Cannot represent a difference across
# sections"): that one check stays off.
if(YJ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "YJ_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer -Wno-unknown-warning-option)
  add_link_options(-fsanitize=address,undefined)
endif()

option(YJ_TSAN "Build with ThreadSanitizer (the Qt-free parts only)" OFF)
if(YJ_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Files per unity batch for the test suites and the application libraries
# (0 would put a whole target in one file).
set(YJ_UNITY_BATCH 6 CACHE STRING "Source files compiled together in one unity batch")
set(YJ_TEST_UNITY_BATCH 4 CACHE STRING "Test files compiled together in one unity batch")
