include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/davoravevor)

install(TARGETS davoravevor EXPORT davoravevor INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/davoravevor TYPE INCLUDE)

# Every dependency is private to the shared library, so the exported target is the whole package.
install(EXPORT davoravevor NAMESPACE davoravevor:: FILE davoravevorConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(davoravevorConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/davoravevorConfigVersion.cmake DESTINATION ${package_dir})

# The paths are relative to the file itself, so that it holds for any --prefix.
file(RELATIVE_PATH include_from_pkgconfig ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/davoravevor.pc.in davoravevor.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/davoravevor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
