include(CMakeFindDependencyMacro)
find_dependency(Threads)
# The headers of fonts and of panorama colours show types of FreeType and of OpenCV's core, so a program that includes
# them compiles and links with those as well.
find_dependency(Freetype)
find_path(Yx3d_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
find_library(Yx3d_OPENCV_CORE_LIBRARY opencv_core)
if(NOT Yx3d_OPENCV_INCLUDE_DIR OR NOT Yx3d_OPENCV_CORE_LIBRARY)
    set(Yx3d_FOUND FALSE)
    set(Yx3d_NOT_FOUND_MESSAGE "Yx3d needs the headers and the core library of OpenCV (Debian: libopencv-core-dev)")
    return()
endif()

if(NOT TARGET Yx3d::YxPlatform)
    include(${CMAKE_CURRENT_LIST_DIR}/Yx3dTargets.cmake)
    set_property(TARGET Yx3d::YxPlatform APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${Yx3d_OPENCV_INCLUDE_DIR})
    set_property(TARGET Yx3d::YxPlatform APPEND PROPERTY INTERFACE_LINK_LIBRARIES Freetype::Freetype
                                                                                  ${Yx3d_OPENCV_CORE_LIBRARY})
endif()
