# zd_library(NAME) — a static library made of every .cpp below the calling folder
# (recursively), except a ui/ sub-folder, whose windows are a Qt library of their own
# (zd_window_library in that folder).
# New files are picked up at the next build (CONFIGURE_DEPENDS), so adding a file
# never requires editing a CMakeLists.txt.
function(zd_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/ui/")
  if(NOT srcs)
    message(FATAL_ERROR "library ${name} has no sources")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# zd_window_library(NAME LIBS lib...) — the Qt library of one window folder (every .cpp
# and .qrc in the calling folder): it links the window kit (zd_ui) and the plain C++
# libraries named in LIBS.
function(zd_window_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC zd_ui ${ARG_LIBS})
endfunction()

# zd_gtest(NAME LIBS lib... [ENV var=value...]) — one GoogleTest executable made of
# every *.cpp in the calling tests/ folder, each case registered with CTest.
function(zd_gtest name)
  cmake_parse_arguments(ARG "" "" "LIBS;ENV" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ZD_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             ZD_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}"
               TIMEOUT 600)
endfunction()

# zd_benchmark(NAME LIBS lib...) — one Google Benchmark program from every *.cpp in the
# calling bench/ folder.
function(zd_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# Every sub-folder of the calling folder that has a CMakeLists.txt; with EXCLUDE regex,
# those whose name matches it are left out.
function(zd_add_subfolders)
  cmake_parse_arguments(ARG "" "EXCLUDE" "" ${ARGN})
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry ${entries})
    get_filename_component(leaf ${entry} NAME)
    if(ARG_EXCLUDE AND leaf MATCHES "${ARG_EXCLUDE}")
      continue()
    endif()
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()
