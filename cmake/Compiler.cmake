option(YX_WERROR "Compile with -Werror; ./check counts warnings as errors either way" OFF)
set(YX_SANITIZE "" CACHE STRING "Sanitizers to build with, as for -fsanitize")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# The paths that objects hold (__FILE__ in a failed test's message, a log line's source) are the project's own,
# relative to its folder, so that an object that the shared compiler cache compiled in another checkout points at the
# file in front of the reader. The cache's base folder makes the map's own path relative in its key too.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

# Cameras compare floats exactly and the tile kernels rely on infinities: no fast math, no fused operations.
# Programs are compiled as PIC too, so that one precompiled header serves everything.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -ffp-contract=off -fPIC -fno-semantic-interposition
                    $<$<BOOL:${YX_WERROR}>:-Werror>)
add_link_options(LINKER:-z,defs)

if(YX_SANITIZE)
    # Instrumented code makes GCC see uninitialised values inside the standard library.
    add_compile_options(-fsanitize=${YX_SANITIZE} -Wno-maybe-uninitialized)
    add_link_options(-fsanitize=${YX_SANITIZE})
endif()

# Each unit's warnings are kept beside its object, where ./check finds them: -Werror in the flags would make ./run and
# ./check compile everything twice.
set(CMAKE_CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/keep-warnings)
find_program(CCACHE ccache)
if(CCACHE)
    list(APPEND CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
         CCACHE_INODECACHE=1 CCACHE_DEPEND=1
         CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE})
    add_compile_options(-fpch-preprocess)
endif()

file(CONFIGURE OUTPUT precompiled.cpp CONTENT "")
add_library(yx_precompiled OBJECT ${PROJECT_BINARY_DIR}/precompiled.cpp)
target_precompile_headers(yx_precompiled PRIVATE
    <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <deque> <filesystem> <functional> <map>
    <memory> <mutex> <numbers> <optional> <ranges> <set> <span> <sstream> <string> <thread> <unordered_map> <vector>)
