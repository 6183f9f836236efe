# Target helpers. Sources are picked up per folder, so adding a file needs no
# edit here; GUI files (*_view, *_page, *_frame, *_dlg) build into GUI targets.

set(VEXA_GUI_SUFFIX_REGEX "_(view|page|frame|dlg)\\.cpp$")

function(vexa_sources out)
  cmake_parse_arguments(A "EXCLUDE_GUI;ONLY_GUI" "" "DIRS;EXTRA;EXCLUDE" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS A_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  foreach(extra IN LISTS A_EXTRA)
    list(APPEND srcs ${PROJECT_SOURCE_DIR}/${extra})
  endforeach()
  foreach(excluded IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs ${PROJECT_SOURCE_DIR}/${excluded})
  endforeach()
  if(A_EXCLUDE_GUI)
    list(FILTER srcs EXCLUDE REGEX ${VEXA_GUI_SUFFIX_REGEX})
  endif()
  if(A_ONLY_GUI)
    list(FILTER srcs INCLUDE REGEX ${VEXA_GUI_SUFFIX_REGEX})
  endif()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# vexa_library(name DIRS d... [EXTRA files] [EXCLUDE files] [EXCLUDE_GUI|ONLY_GUI] DEPS t...)
# A folder without sources yet gives an interface target, so later folders can
# already depend on it.
function(vexa_library name)
  cmake_parse_arguments(A "EXCLUDE_GUI;ONLY_GUI" "" "DIRS;EXTRA;EXCLUDE;DEPS" ${ARGN})
  set(flags)
  if(A_EXCLUDE_GUI)
    list(APPEND flags EXCLUDE_GUI)
  endif()
  if(A_ONLY_GUI)
    list(APPEND flags ONLY_GUI)
  endif()
  vexa_sources(srcs DIRS ${A_DIRS} EXTRA ${A_EXTRA} EXCLUDE ${A_EXCLUDE} ${flags})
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

# vexa_test_folder(folder DEPS t... [LABELS l...]): one test program per mirrored
# test folder, built from its *_test.cpp files; every GoogleTest case is a CTest test.
function(vexa_test_folder folder)
  cmake_parse_arguments(A "NEEDS_DISPLAY" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${folder}")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock_main)
  target_compile_definitions(${name} PRIVATE
    VEXA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VEXA_CAPTURES_DIR="${PROJECT_SOURCE_DIR}/../shared/captures"
    VEXA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/${folder}/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS "${folder}")
endfunction()
