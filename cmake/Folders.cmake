# What a folder's CMakeLists.txt calls. A folder's sources are all the .cpp files in it.

# Adds every folder that has a CMakeLists.txt, at or below the given ones.
function(yx_add_folders)
    foreach(top IN LISTS ARGN)
        file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${top}/CMakeLists.txt)
        foreach(list IN LISTS lists)
            get_filename_component(folder ${list} DIRECTORY)
            add_subdirectory(${folder})
        endforeach()
    endforeach()
endfunction()

function(_yx_folder_objects library includes name)
    cmake_parse_arguments(arg "HOT" "" "LINK" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS *.cpp *.h)
    add_library(${name} OBJECT ${sources})
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
    list(TRANSFORM includes PREPEND ${PROJECT_SOURCE_DIR}/)
    target_include_directories(${name} PRIVATE ${includes})
    target_link_libraries(${name} PRIVATE ${arg_LINK})
    if(arg_HOT AND CMAKE_BUILD_TYPE STREQUAL Debug)
        target_compile_options(${name} PRIVATE -O2)
    else()
        target_precompile_headers(${name} REUSE_FROM yx_precompiled)
    endif()
    target_sources(${library} PRIVATE $<TARGET_OBJECTS:${name}>)
    target_link_libraries(${library} PRIVATE ${arg_LINK})
endfunction()

# yx_platform_folder(<name> [HOT] [LINK <library>...]): this folder is part of libYxPlatform.
# HOT folders are optimised in debug builds too.
function(yx_platform_folder name)
    _yx_folder_objects(YxPlatform "platform" ${name} ${ARGN})
endfunction()

# yx_library_folder(<name> [HOT] [LINK <library>...]): this folder is part of libYx3d.
function(yx_library_folder name)
    _yx_folder_objects(Yx3d "platform;src" ${name} ${ARGN})
endfunction()

# yx_test_folder(<name> <library>...): this folder is the test program <name>_test; each test runs in its own process.
function(yx_test_folder name)
    file(GLOB sources CONFIGURE_DEPENDS *.cpp)
    add_executable(${name}_test ${sources})
    target_include_directories(${name}_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name}_test PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
    target_precompile_headers(${name}_test REUSE_FROM yx_precompiled)
    if(Yx3d IN_LIST ARGN)
        add_dependencies(${name}_test data_files)
    endif()
    gtest_discover_tests(${name}_test TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()

# yx_embed_resources(<name> <file>...): compiles files into libYx3d. Module finds each by its name without extension.
function(yx_embed_resources name)
    set(code "#include \"base/Module.h\"\n")
    set(files)
    foreach(file IN LISTS ARGN)
        get_filename_component(file ${file} ABSOLUTE)
        get_filename_component(resource ${file} NAME_WE)
        file(RELATIVE_PATH path ${PROJECT_BINARY_DIR} ${file})
        string(APPEND code "KW_EMBED_RESOURCE(${resource}, \"${path}\")\n")
        list(APPEND files ${file})
    endforeach()
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    file(GENERATE OUTPUT ${source} CONTENT "${code}")
    set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS "${files}")
    add_library(${name} OBJECT ${source} ${files})
    # The compiler cache does not see the files that the assembler reads.
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "")
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform)
    target_sources(Yx3d PRIVATE $<TARGET_OBJECTS:${name}>)
endfunction()
