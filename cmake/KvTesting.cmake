# kv_add_gtest(<name> [QT_MAIN] LABELS <label>... SOURCES <src>... LIBS <lib>...)
# QT_MAIN: a widget test program, run by the kit's Qt test main instead of GoogleTest's.
# Builds one GoogleTest program and registers its tests with CTest under the given labels.
function(kv_add_gtest name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "QT_MAIN" "" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_QT_MAIN)
    # Widget tests: the kit's one Qt test main (tools/cardshelf/ui/tests/qt_test_main.cpp).
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:kv_qt_test_main>)
    target_link_libraries(${name} PRIVATE kv_hid_testing Qt6::Widgets)
  else()
    # Private folders of the program's own (platform/testing/gtest_main.cpp).
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:kv_test_main>)
    target_link_libraries(${name} PRIVATE kv_hid_testing)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  # A test that hangs fails after ten minutes instead of holding the run up (the longest
  # takes well under one).
  set(props LABELS "${ARG_LABELS}" TIMEOUT 600)
  if(ARG_ENV)
    list(APPEND props ENVIRONMENT "${ARG_ENV}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES ${props}
    DISCOVERY_TIMEOUT 60)
endfunction()
