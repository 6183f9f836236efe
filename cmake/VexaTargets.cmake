# Target helpers. Every source folder is one library, named in the top-level
# CMakeLists.txt with the libraries below it that it may use; its sources are
# picked up from the folder, so adding a file needs no edit here.
#
# Whether code is GUI code is said by its folder: a subsystem keeps its wx
# windows, views, pages and dialogs in its `gui/` subfolder, a library of its
# own (<name>_gui) that builds on the subsystem's headless library and
# vexa_wx. Every other folder is headless and includes no wx header, so
# capture, statistics and packet-list code can implement grid data sources
# and the like without a display. A subfolder builds on its parent folder
# (decode/libraries on the decode kit, foundation/ui/gui on foundation/ui),
# never the other way round.

# vexa_library(name DIR folder DEPS t...)
# A folder without sources yet gives an interface target, so later folders can
# already depend on it.
function(vexa_library name)
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${A_DIR}/*.cpp)
  if(srcs)
    add_library(${name} SHARED ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# A test that hangs fails after this many seconds instead of holding up the run.
set(VEXA_TEST_TIMEOUT 300 CACHE STRING "Seconds a single test may run before CTest stops it")

# vexa_test_folder(folder DEPS t... [NEEDS_DISPLAY] [STRESS]): one test program per
# mirrored test folder, built from its *_test.cpp files; every GoogleTest case is a
# CTest test.
# NEEDS_DISPLAY folders open windows: they bring their own main (gui_test_main.cpp,
# which starts wx), run one at a time and exit 77 (skipped) without a display.
# Every program keeps the leak checker quiet about the toolkit's one-time
# allocations.
# STRESS folders hold concurrency stress tests, whose suite names end in "Stress"
# (FixedPoolStress.*): those tests get the label "stress", and the program joins
# the target vexa_stress_tests, which scripts/test builds and runs once more
# under ThreadSanitizer.
function(vexa_test_folder folder)
  cmake_parse_arguments(A "NEEDS_DISPLAY;STRESS" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${folder}")
  if(A_NEEDS_DISPLAY)
    add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/${folder}/gui_test_main.cpp)
    # Cairo: the screenshots read the screen through the toolkit's surface.
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock PkgConfig::CAIRO)
    target_compile_definitions(${name} PRIVATE
      VEXA_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
    set(extra_properties RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
  else()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock_main)
    set(extra_properties)
  endif()
  # The toolkit libraries keep one-time allocations until exit; headless
  # programs meet one of them too (fontconfig, which picks the fonts).
  list(APPEND extra_properties ENVIRONMENT
       "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan_gui.supp:print_suppressions=0")
  target_compile_definitions(${name} PRIVATE
    VEXA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VEXA_CAPTURES_DIR="${PROJECT_SOURCE_DIR}/../shared/captures"
    VEXA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/${folder}/data")
  set(properties TIMEOUT ${VEXA_TEST_TIMEOUT} ${extra_properties})
  if(A_STRESS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "-*Stress.*"
                         PROPERTIES LABELS "${folder}" ${properties})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "*Stress.*"
                         TEST_LIST ${name}_stress PROPERTIES ${properties})
    # A list of labels does not survive the discovery's properties, so CTest
    # labels the discovered stress tests from a file it reads after them.
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_stress_labels.cmake)
    file(WRITE ${label_file} "if(${name}_stress)\n  set_tests_properties(\${${name}_stress} "
                             "PROPERTIES LABELS \"${folder};stress\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
    if(NOT TARGET vexa_stress_tests)
      add_custom_target(vexa_stress_tests)
    endif()
    add_dependencies(vexa_stress_tests ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS "${folder}" ${properties})
  endif()
endfunction()
