include(GNUInstallDirs)

install(TARGETS ${SHAPEMEASURE_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program IN LISTS SHAPEMEASURE_PROGRAMS)
  install(FILES ${PROJECT_SOURCE_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME shapemeasure)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "shapemeasure developers <shapemeasure@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "shapemeasure developers <shapemeasure@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Eleven small programs that read a label image (TIFF), a point list or a triangle mesh and print
the size, shape and orientation of the objects in it as tab-separated text: per-label moments,
convex outlines, and oriented boxes and rectangles found by angle search or from farthest pairs.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(STATIC_LINKING_WORKS AND STATIC_PROGRAMS AND NOT SANITIZE)
  # Statically linked programs depend on no shared library.
elseif(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
include(CPack)
