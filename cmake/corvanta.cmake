# AUTOMOC reruns when a file it already scanned changes, but not when a glob
# adds a header to the target: the new header is not in the depfile of the
# autogen step, so mocs_compilation.cpp stays stale and links fail with
# missing vtables (until the *_autogen folders are deleted). Each target keeps
# the list of its sources in the build folder; when a configure run finds
# the list changed it removes the autogen step's timestamp, so ninja runs
# the step again and it scans the new list.
function(corvanta_autogen_follows_sources target srcs)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen_sources.txt)
  string(JOIN "\n" content ${srcs})
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL content)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${list_file} "${content}")
  endif()
endfunction()

# corvanta_library(NAME DEPS dep...)
# One static library per folder; sources are every .cpp/.h in the folder
# (and its sub-folders), so adding a file needs no edit here.
function(corvanta_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(has_cpp FALSE)
  foreach(s ${srcs})
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
    corvanta_autogen_follows_sources(${name} "${srcs}")
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
  endif()
endfunction()

# corvanta_tests(NAME LIBS lib... [NO_UI])
# One test executable per folder from every *.cpp in it; registered with ctest
# on Qt's offscreen platform. NO_UI leaves out the scripted dialog service
# (and with it the widget layers) for tests of the lowest layers.
function(corvanta_tests name)
  cmake_parse_arguments(ARG "NO_UI" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A sub-folder with its own CMakeLists.txt is a test executable of its own.
  file(GLOB_RECURSE own_lists ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(l ${own_lists})
    get_filename_component(d ${l} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${d}/")
  endforeach()
  set(has_cpp FALSE)
  foreach(s ${srcs})
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    return()
  endif()
  add_executable(${name} ${srcs})
  corvanta_autogen_follows_sources(${name} "${srcs}")
  if(ARG_NO_UI)
    set(support test_support_base)
  else()
    set(support test_support)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${support} GTest::gtest GTest::gmock)
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
  target_compile_definitions(${name} PRIVATE
      CORVANTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      CORVANTA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=America/New_York"
      TIMEOUT 1200)
endfunction()
