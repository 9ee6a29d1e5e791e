include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Yx3d)
set(include_dir ${CMAKE_INSTALL_INCLUDEDIR}/yx3d)

target_compile_features(YxPlatform INTERFACE cxx_std_20)
set_target_properties(YxPlatform Yx3d PROPERTIES INSTALL_RPATH $ORIGIN)
install(TARGETS YxPlatform Yx3d EXPORT Yx3d INCLUDES DESTINATION ${include_dir})
# The headers of the dialogs and their bases stay out: they need Qt, and their libraries are not in the package.
install(DIRECTORY platform/ src/ DESTINATION ${include_dir} FILES_MATCHING PATTERN *.h
        REGEX "/platform/ui$|/view3d/dialogs$" EXCLUDE)

file(RELATIVE_PATH library_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(yx3d-host PROPERTIES INSTALL_RPATH $ORIGIN/${library_from_program})
install(TARGETS yx3d-host)
# The dialogs, which only the program needs; they are not part of the package that others build against.
set_target_properties(YxUi Yx3dDialogs PROPERTIES INSTALL_RPATH $ORIGIN)
install(TARGETS YxUi Yx3dDialogs LIBRARY)

install(EXPORT Yx3d NAMESPACE Yx3d:: FILE Yx3dTargets.cmake DESTINATION ${package_dir})
write_basic_package_version_file(Yx3dConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES cmake/Yx3dConfig.cmake ${PROJECT_BINARY_DIR}/Yx3dConfigVersion.cmake DESTINATION ${package_dir})
