# The programs of a point-tool family: <family>_<order> for each axis order, all built from
# <family>_angle_search.cpp with AXIS_ORDER naming the order, and <family> from <family>.cpp; each
# links the family's library.
function(add_point_tools family library)
  foreach(order IN LISTS ARGN)
    add_executable(${family}_${order} ${family}_angle_search.cpp)
    target_compile_definitions(${family}_${order} PRIVATE AXIS_ORDER="${order}")
    target_link_libraries(${family}_${order} PRIVATE ${library})
  endforeach()
  add_executable(${family} ${family}.cpp)
  target_link_libraries(${family} PRIVATE ${library})
endfunction()
