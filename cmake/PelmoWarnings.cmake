# The warning options of every target of the project, in one place: each target links
# pelmo_warnings (PRIVATE), and pelmo_check_warnings() at the end of the top-level CMakeLists.txt
# fails the configuration when one does not. Warnings are errors.
#   -Wconversion -Wsign-conversion   the radio's frames and the files' records are bytes and
#                                    BCD digits; a silent narrowing or a change of sign there
#                                    sends or stores a wrong number.
add_library(pelmo_warnings INTERFACE)
target_compile_options(pelmo_warnings INTERFACE -Wall -Wextra -Wconversion -Wsign-conversion
                                                -Werror)

# pelmo_check_warnings(): every library and program of the tree links pelmo_warnings.
function(pelmo_check_warnings)
  pelmo_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(NOT "pelmo_warnings" IN_LIST libraries)
        message(FATAL_ERROR "${target} does not link pelmo_warnings (cmake/PelmoWarnings.cmake)")
      endif()
    endif()
  endforeach()
endfunction()

function(pelmo_targets_below dir out)
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    pelmo_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
