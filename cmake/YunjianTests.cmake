# yj_add_test_suite(<name>): one GoogleTest executable from every *.cpp of the
# calling folder, linked with App and the test kit, run offscreen.
# DISPLAY_ONLY: no offscreen run (the suite runs only under Xvfb, through
# yj_add_display_check). LABELS: ctest labels of its tests.
function(yj_add_test_suite name)
  cmake_parse_arguments(ARG "DISPLAY_ONLY" "" "LIBS;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE yj_testkit ${ARG_LIBS})
  # Test code is most of the build and is compiled once per change: without
  # optimisation it builds about 2.5 times faster under the sanitizers, while
  # the application code it drives keeps the build type's level.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  # Every test file parses the same GoogleTest, Qt and QCoro headers: parse
  # them once per suite.
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestPrecompiled.h)
  # Each test file instantiates much the same GoogleTest, Qt and QCoro
  # templates again; compiled in batches, a suite generates that code a few
  # times instead of once per file.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${YJ_TEST_UNITY_BATCH})
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  if(NOT ARG_DISPLAY_ONLY)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "${YJ_TEST_ENVIRONMENT}" TIMEOUT 300 LABELS "${ARG_LABELS}")
  endif()
endfunction()

# yj_add_display_check(<name> <suite> <gtest filter>): runs those tests of a
# suite under Xvfb with Mesa's software OpenGL, where they must not skip
# (YJ_REQUIRE_DISPLAY=1). Screenshots land in <build>/screenshots.
function(yj_add_display_check name suite filter)
  find_program(YJ_XVFB_RUN xvfb-run)
  if(NOT YJ_XVFB_RUN)
    message(FATAL_ERROR "xvfb-run is missing: install it (scripts/install-deps.sh) or configure with -DYJ_DISPLAY_CHECKS=OFF")
  endif()
  add_test(NAME ${name}
           COMMAND ${YJ_XVFB_RUN} -a -s "-screen 0 1280x900x24" $<TARGET_FILE:${suite}> --gtest_filter=${filter})
  set(env ${YJ_TEST_ENVIRONMENT})
  list(FILTER env EXCLUDE REGEX "^(QT_QPA_PLATFORM|ASAN_OPTIONS)=")
  # Mesa keeps allocations until exit: leak checking stays with the headless run.
  list(APPEND env "QT_QPA_PLATFORM=xcb" "LIBGL_ALWAYS_SOFTWARE=1" "YJ_REQUIRE_DISPLAY=1"
       "YJ_SCREENSHOT_DIR=${PROJECT_BINARY_DIR}/screenshots"
       "ASAN_OPTIONS=detect_leaks=0:suppressions=${PROJECT_SOURCE_DIR}/tests/support/asan.supp")
  # xvfb-run -a picks a free display by trying; one display check at a time.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900 RESOURCE_LOCK xvfb LABELS display)
endfunction()
