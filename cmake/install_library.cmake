# The library for other CMake projects: the headers in <prefix>/include/shapemeasure/<area>/, the
# area archives in <prefix>/lib, and the package shapemeasure in <prefix>/lib/cmake/shapemeasure,
# whose targets shapemeasure::core, ::image, ::points, ::labels, ::meshes and ::shapemeasure are
# those of this build. All of it is the component Development, which the .deb leaves out.
include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/shapemeasure)

# Every header: they include each other, so none can be left out.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/lib/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/shapemeasure
        COMPONENT Development FILES_MATCHING PATTERN "*.hpp")

foreach(area core image points labels meshes)
  set_target_properties(shapemeasure_${area} PROPERTIES EXPORT_NAME ${area})
endforeach()
# The headers need C++20, and their inline arithmetic (the box corners, the projections) prints the
# library's digits only when no multiply-add is fused, as in the archives.
target_compile_features(shapemeasure_core INTERFACE cxx_std_20)
target_compile_options(shapemeasure_core INTERFACE $<INSTALL_INTERFACE:-ffp-contract=off>)
install(TARGETS ${SHAPEMEASURE_LIBRARIES} EXPORT shapemeasureTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(EXPORT shapemeasureTargets NAMESPACE shapemeasure:: DESTINATION ${package_dir}
        COMPONENT Development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/shapemeasureConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/shapemeasureConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/shapemeasureConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/shapemeasureConfig.cmake
              ${CMAKE_BINARY_DIR}/shapemeasureConfigVersion.cmake
        DESTINATION ${package_dir} COMPONENT Development)
