# Every outside library comes from Debian's packages (tools/install-deps installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(BOX2D REQUIRED IMPORTED_TARGET box2d)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(ASSIMP REQUIRED IMPORTED_TARGET assimp)
# Header-only use: the OBJ reader compiles its implementation in (libtinyobjloader-dev).
find_path(TINYOBJLOADER_INCLUDE_DIR tiny_obj_loader.h REQUIRED)

find_package(JNI QUIET)
find_package(Java QUIET COMPONENTS Development)
# The host's JNI binding needs only the JDK's headers; without them it is left out.
option(KQ_JNI "build the host's JNI binding when the JDK's headers exist" ON)
set(KQ_HAVE_JNI OFF)
if(KQ_JNI AND JAVA_INCLUDE_PATH AND JAVA_INCLUDE_PATH2)
  set(KQ_HAVE_JNI ON)
endif()

if(KQ_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KQ_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The heap of the desktop processes (the runner, the tests and the benchmarks): mimalloc, a
# size-class allocator like the device's, put in front of the C library's for the whole
# process. The shared library the host loads never links it; sanitizer and fuzz builds keep
# the sanitizer's heap.
set(KQ_HEAP "mimalloc" CACHE STRING "heap of the runner, tests and benchmarks: mimalloc or system")
add_library(kq_heap INTERFACE)
if(KQ_HEAP STREQUAL "mimalloc" AND KQ_SANITIZE STREQUAL "" AND NOT KQ_FUZZ)
  find_package(mimalloc 2.0 CONFIG QUIET)
  if(NOT mimalloc_FOUND)
    message(FATAL_ERROR "mimalloc 2.0 not found: run tools/install-deps (libmimalloc-dev), or configure with -DKQ_HEAP=system")
  endif()
  target_link_libraries(kq_heap INTERFACE mimalloc)
  target_compile_definitions(kq_heap INTERFACE KQ_HEAP_MIMALLOC=1)
endif()
