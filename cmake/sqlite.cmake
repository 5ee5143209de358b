# corvanta_sqlite3: the SQLite library every target links, built by
# scripts/build-sqlite.sh from Debian's source package with a raised limit
# of attached files (see the script) and kept in a cache outside the build
# folder, so that configuring again costs no compile.
find_package(Threads REQUIRED)
# A changed script (other options, another recipe) configures again, so the
# build links the library it makes rather than the one made before.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/build-sqlite.sh)
execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-sqlite.sh
  OUTPUT_VARIABLE CORVANTA_SQLITE_DIR
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE sqlite_result)
if(NOT sqlite_result EQUAL 0 OR NOT EXISTS "${CORVANTA_SQLITE_DIR}/lib/libsqlite3.a")
  message(FATAL_ERROR "SQLite could not be built (scripts/build-sqlite.sh)")
endif()
message(STATUS "SQLite: ${CORVANTA_SQLITE_DIR}")
add_library(corvanta_sqlite3 STATIC IMPORTED GLOBAL)
set_target_properties(corvanta_sqlite3 PROPERTIES
  IMPORTED_LOCATION "${CORVANTA_SQLITE_DIR}/lib/libsqlite3.a"
  INTERFACE_INCLUDE_DIRECTORIES "${CORVANTA_SQLITE_DIR}/include"
  INTERFACE_LINK_LIBRARIES "Threads::Threads;${CMAKE_DL_LIBS};m")
