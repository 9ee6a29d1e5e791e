find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# Each becomes the target PkgConfig::<name>.
foreach(package epoxy egl glu x11 freetype2 fontconfig tbb jsoncpp libzip zlib libpng libjpeg spdlog fmt
                tinyobjloader_double)
    pkg_check_modules(${package} REQUIRED QUIET IMPORTED_TARGET ${package})
endforeach()

# OpenCV's own package file comes only with the whole of OpenCV; three modules are enough here.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
add_library(OpenCV INTERFACE IMPORTED)
target_include_directories(OpenCV INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(OpenCV INTERFACE opencv_core opencv_imgproc opencv_imgcodecs)

# The tests come with GoogleTest, which ./check installs and ./run does not. A later configuration finds it.
find_package(GTest)
if(GTest_FOUND)
    include(GoogleTest)
endif()
