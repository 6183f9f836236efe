# Target helpers. Sources are picked up per folder, so adding a file needs no
# edit here.
#
# GUI and headless code of one folder. A folder's GUI files are the ones whose
# names end in one of the GUI kinds below; they (and their headers, which carry
# the same suffix) are the only files that include wx headers. Every other file
# of the folder is headless and builds into the folder's headless target, so
# capture, statistics and packet-list code can implement grid data sources and
# the like without a display:
#   _view     document views            _frame    frames (MDI, docked, split)
#   _page     settings pages            _dlg      dialogs
#   _ctrl     controls (grids, trees)   _wnd      other child windows (splitters)
#   _bar      docking and control bars  _menu     menus and context menus
#   _renderer grid cell types           _template document templates
#   _wx       anything else at the wx boundary (colour conversion, app context)
# A folder with GUI files gets two targets: <name> (EXCLUDE_GUI) and <name>_ui
# or similar (ONLY_GUI) that links the headless one and vexa_wx. Example:
# foundation/ui gives vexa_ui_model (grid cells, data-source contract, value
# texts, bar geometry, help ids, message lists) and vexa_ui (the wx windows).
# Headless headers never include GUI headers; GUI headers keep wx includes to
# what their classes derive from and forward-declare the rest, and .cpp files
# include the wx headers they use. vexa_resources (resources/: string table,
# menu rows, command ids, PNG images built into the program) is headless too.

set(VEXA_GUI_SUFFIX_REGEX
    "_(view|page|frame|dlg|ctrl|wnd|bar|menu|renderer|template|wx)\\.cpp$")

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

# vexa_test_folder(folder DEPS t... [NEEDS_DISPLAY]): one test program per mirrored
# test folder, built from its *_test.cpp files; every GoogleTest case is a CTest test.
# NEEDS_DISPLAY folders open windows: they bring their own main (gui_test_main.cpp,
# which starts wx), run one at a time, exit 77 (skipped) without a display, and
# keep the leak checker quiet about the toolkit's one-time allocations.
function(vexa_test_folder folder)
  cmake_parse_arguments(A "NEEDS_DISPLAY" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${folder}")
  if(A_NEEDS_DISPLAY)
    add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/${folder}/gui_test_main.cpp)
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock)
    target_compile_definitions(${name} PRIVATE
      VEXA_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
    set(extra_properties RUN_SERIAL TRUE SKIP_RETURN_CODE 77 ENVIRONMENT
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan_gui.supp:print_suppressions=0")
  else()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock_main)
    set(extra_properties)
  endif()
  target_compile_definitions(${name} PRIVATE
    VEXA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VEXA_CAPTURES_DIR="${PROJECT_SOURCE_DIR}/../shared/captures"
    VEXA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/${folder}/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS "${folder}" ${extra_properties})
endfunction()
