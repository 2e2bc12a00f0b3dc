# What a Windows build needs that Debian ships as source, built inside the
# build: libspng from its Debian source package (scripts/deps.sh fetches it
# into /usr/local/src/sprites-windows with apt-get source) and GoogleTest from
# /usr/src/googletest (package googletest).  zlib is libz-mingw-w64-dev's.
# The static zlib: the programs need no DLL beyond Windows' own.
find_library(ZLIB_LIBRARY NAMES libz.a z)
find_package(ZLIB REQUIRED)

file(GLOB SPRITES_SPNG_FOUND /usr/local/src/sprites-windows/libspng_*.orig.tar.gz)
list(SORT SPRITES_SPNG_FOUND)
list(POP_BACK SPRITES_SPNG_FOUND SPRITES_SPNG_LAST)
set(SPRITES_SPNG_SOURCE "${SPRITES_SPNG_LAST}" CACHE FILEPATH
    "libspng's source: the Debian source package's .orig.tar.gz, or its unpacked folder")
if(IS_DIRECTORY "${SPRITES_SPNG_SOURCE}")
  set(spng_root "${SPRITES_SPNG_SOURCE}")
elseif(EXISTS "${SPRITES_SPNG_SOURCE}")
  set(spng_unpacked ${CMAKE_BINARY_DIR}/_deps/libspng)
  if(NOT EXISTS ${spng_unpacked}/.from OR NOT "${SPRITES_SPNG_SOURCE}" STREQUAL "$CACHE{SPRITES_SPNG_UNPACKED_FROM}")
    file(REMOVE_RECURSE ${spng_unpacked})
    file(ARCHIVE_EXTRACT INPUT "${SPRITES_SPNG_SOURCE}" DESTINATION ${spng_unpacked})
    file(WRITE ${spng_unpacked}/.from "${SPRITES_SPNG_SOURCE}")
    set(SPRITES_SPNG_UNPACKED_FROM "${SPRITES_SPNG_SOURCE}" CACHE INTERNAL "")
  endif()
  file(GLOB spng_root ${spng_unpacked}/libspng-*)
endif()
if(spng_root AND EXISTS ${spng_root}/spng/spng.c)
  add_library(spng STATIC ${spng_root}/spng/spng.c)
  target_include_directories(spng SYSTEM PUBLIC ${spng_root}/spng)
  target_compile_definitions(spng PUBLIC SPNG_STATIC)
  target_compile_options(spng PRIVATE -w)
  target_link_libraries(spng PUBLIC ZLIB::ZLIB)
  add_library(PkgConfig::SPNG ALIAS spng)
  message(STATUS "Windows: libspng from ${spng_root}")
else()
  message(STATUS "Windows: no libspng source (scripts/deps.sh fetches it; SPRITES_SPNG_SOURCE)")
endif()

if(SPRITES_TESTS AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)
endif()
