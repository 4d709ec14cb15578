include(GNUInstallDirs)

install(TARGETS ${SHAPEMEASURE_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The Python package goes into the site directory that the interpreter searches in the prefix
# given at install time (cmake/python_site_dir.py): lib/python3/dist-packages for /usr (the Debian
# package, which cpack installs with that prefix), lib/python3.X/dist-packages for /usr/local and
# the user site lib/python3.X/site-packages for ~/.local with Debian's python3; for a prefix it
# does not search, lib/python3.X/site-packages, with a note. SHAPEMEASURE_PYTHON_INSTALL_DIR
# (relative to the prefix, or absolute) sets the directory instead.
if(SHAPEMEASURE_PYTHON)
  set(SHAPEMEASURE_PYTHON_INSTALL_DIR "" CACHE STRING
      "Where the Python package is installed (default: the interpreter's site directory in the prefix)")
  unset(SHAPEMEASURE_PYTHON_SITE_DIR CACHE)  # a fixed directory of earlier versions
  set(python_files)
  foreach(file IN LISTS SHAPEMEASURE_PYTHON_FILES)
    string(APPEND python_files " [[${file}]]")
  endforeach()
  install(CODE "
    set(python_dir [[${SHAPEMEASURE_PYTHON_INSTALL_DIR}]])
    if(python_dir STREQUAL \"\")
      execute_process(COMMAND [[${Python3_EXECUTABLE}]] [[${PROJECT_SOURCE_DIR}/cmake/python_site_dir.py]]
                              \"\${CMAKE_INSTALL_PREFIX}\"
                      OUTPUT_VARIABLE python_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
    if(NOT IS_ABSOLUTE \"\${python_dir}\")
      set(python_dir \"\${CMAKE_INSTALL_PREFIX}/\${python_dir}\")
    endif()
    file(INSTALL DESTINATION \"\${python_dir}/shapemeasure\" TYPE FILE
         FILES ${python_files})
    file(INSTALL DESTINATION \"\${python_dir}/shapemeasure\" TYPE MODULE
         FILES [[$<TARGET_FILE:shapemeasure_python>]])")
endif()

# The manual pages, one a program, made from the templates of man/ and installed gzipped.
include(${CMAKE_CURRENT_LIST_DIR}/man_pages.cmake)

# The licence in Debian's machine-readable copyright format, made from LICENSE: its text becomes
# the indented body of the License field, each empty line a lone " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
string(CONCAT copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: shapemeasure\n\nFiles: *\nCopyright: 2026 shapemeasure developers\n"
    "License: MIT\n")
foreach(line IN LISTS licence_lines)
  if(line STREQUAL "")
    string(APPEND copyright " .\n")
  else()
    string(APPEND copyright " ${line}\n")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/copyright CONTENT "${copyright}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${CMAKE_BINARY_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/shapemeasure)

# The C++ library: headers, archives and the CMake package, the component Development. The .deb is
# the programs' package and holds every other component: the programs' users need none of the
# library's files, and Debian keeps headers and static archives in a -dev package of their own.
include(${CMAKE_CURRENT_LIST_DIR}/install_library.cmake)
get_cmake_property(CPACK_COMPONENTS_ALL COMPONENTS)
list(REMOVE_ITEM CPACK_COMPONENTS_ALL Development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

# Who answers for the package: the Maintainer field of the Debian package. A name alone is a valid
# field; set a real address when the package is published.
set(SHAPEMEASURE_MAINTAINER "shapemeasure developers"
    CACHE STRING "Maintainer of the Debian package that cpack builds, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME shapemeasure)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SHAPEMEASURE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SHAPEMEASURE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Fifteen small programs that read a label image (TIFF), a point list or a triangle mesh and print
the size, shape and orientation of the objects in it as tab-separated text: per-label moments,
convex outlines, and oriented boxes and rectangles found by angle search, from farthest pairs, or
of least area, width or volume.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
set(package_depends)
if(STATIC_LINKING_WORKS AND STATIC_PROGRAMS AND NOT SANITIZE AND NOT SHAPEMEASURE_PYTHON)
  # Statically linked programs depend on no shared library.
elseif(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()  # the programs, and the module where it is built, link these
  list(APPEND package_depends libc6 libstdc++6 libdeflate0)
endif()
if(SHAPEMEASURE_PYTHON)
  # The module is built for one minor version of the interpreter; NumPy holds its results.
  set(python_version ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})
  math(EXPR next_minor "${Python3_VERSION_MINOR} + 1")
  list(APPEND package_depends "python3 (>= ${python_version}~)"
       "python3 (<< ${Python3_VERSION_MAJOR}.${next_minor})" python3-numpy)
endif()
list(JOIN package_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
