# The manual pages, made at configure time from the templates of man/: each program's template
# (its family's, or its own) with its row of the family's table (man/pages.cmake), the sections
# every page shares (man/common/) and the project's version filled in.
include(${PROJECT_SOURCE_DIR}/man/pages.cmake)

# The program's family and cells, as man_<program>_family and man_<program>_cells.
foreach(family IN LISTS SHAPEMEASURE_MAN_FAMILIES)
  list(LENGTH ${family}_columns columns)
  set(${family}_programs)
  foreach(row IN LISTS ${family}_rows)
    string(REPLACE "|" ";" cells "${row}")
    list(TRANSFORM cells STRIP)
    list(LENGTH cells length)
    if(NOT length EQUAL columns)
      message(FATAL_ERROR "man/pages.cmake: ${length} cells instead of ${columns} in: ${row}")
    endif()
    list(GET cells 0 program)
    list(APPEND ${family}_programs ${program})
    set(man_${program}_family ${family})
    set(man_${program}_cells "${cells}")
  endforeach()
endforeach()

set(common_sections synopsis options exit_status)
foreach(section IN LISTS common_sections)
  file(READ ${PROJECT_SOURCE_DIR}/man/common/${section}.in common_${section})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                         ${PROJECT_SOURCE_DIR}/man/common/${section}.in)
endforeach()

# Writes the page of `program` to `out`. A function, so that no cell of one page is left set for
# the next; a placeholder that nothing sets stops the configuration instead of vanishing.
function(shapemeasure_man_page program out)
  set(PROGRAM ${program})
  string(TOUPPER ${program} PROGRAM_UPPER)
  set(template ${program})
  if(DEFINED man_${program}_family)
    set(template ${man_${program}_family})
    foreach(column cell IN ZIP_LISTS ${template}_columns man_${program}_cells)
      set(${column} "${cell}")
    endforeach()
    set(siblings ${${template}_programs})
    list(REMOVE_ITEM siblings ${program})
    list(TRANSFORM siblings REPLACE "(.+)" ".BR \\1 (1),")
    list(JOIN siblings "\n" FAMILY_SEE_ALSO)
  endif()
  foreach(section IN LISTS common_sections)
    string(TOUPPER ${section} name)
    string(CONFIGURE "${common_${section}}" COMMON_${name} @ONLY)
    string(STRIP "${COMMON_${name}}" COMMON_${name})
  endforeach()
  set(source ${PROJECT_SOURCE_DIR}/man/${template}.1.in)
  file(READ ${source} text)
  string(REGEX MATCHALL "@[A-Za-z0-9_]+@" placeholders "${text}")
  foreach(placeholder IN LISTS placeholders)
    string(REPLACE "@" "" name ${placeholder})
    if(NOT DEFINED ${name})
      message(FATAL_ERROR "${source}: nothing sets ${placeholder} for ${program}")
    endif()
  endforeach()
  configure_file(${source} ${out} @ONLY)
endfunction()

# Installed gzipped, as Debian's policy asks: gzip -9n, so that the archive holds no name or time
# stamp and the same page always gives the same bytes. man reads them as they are.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(pages)
foreach(program IN LISTS SHAPEMEASURE_PROGRAMS)
  set(source ${CMAKE_BINARY_DIR}/man/source/${program}.1)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  shapemeasure_man_page(${program} ${source})
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${page}
                     COMMAND ${GZIP_PROGRAM} -9nf ${page}
                     DEPENDS ${source} VERBATIM)
  list(APPEND pages ${page}.gz)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${pages})
install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
