# Modules the build keeps apart.
#
# corvane_module(<target>)
#   Gives the library (or program) <target> an include root of its own in the build tree,
#   <build>/modules/<target>, that holds a symbolic link to each header among
#   the target's sources and to nothing else, under the spelling the code
#   includes it by: its path below the folder above the target's own
#   ("band/band_limits.h" for src/band/band_limits.h). No target sees src/ as a
#   whole, so a file compiles against another module's header only when its
#   target links that module (directly, or through a module whose own headers
#   include it and which therefore links it PUBLIC); an undeclared dependency
#   fails to build. Two libraries in one folder (the band rules and the band
#   panel) are two modules all the same.
#   A header must be listed among its library's sources to be included at all.
function(corvane_module target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${CMAKE_BINARY_DIR}/modules/${target})
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/modules/${target})
  endif()
  # The links are made once every CMakeLists has added its sources (a deferred
  # call reads its arguments when it runs, hence the name written in here).
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _corvane_module_links [[${target}]])")
endfunction()

function(_corvane_module_links target)
  set(root ${CMAKE_BINARY_DIR}/modules/${target})
  get_target_property(dir ${target} SOURCE_DIR)
  cmake_path(GET dir PARENT_PATH base)
  get_target_property(sources ${target} SOURCES)
  set(wanted)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.h$" OR source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE header)
    cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${base} OUTPUT_VARIABLE spelling)
    set(link ${root}/${spelling})
    list(APPEND wanted ${link})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(current STREQUAL header)
        continue()
      endif()
      file(REMOVE ${link})
    endif()
    cmake_path(GET link PARENT_PATH folder)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${link} SYMBOLIC)
  endforeach()
  # A header that left the target (moved to another module, or deleted) leaves
  # its root too.
  file(GLOB_RECURSE present LIST_DIRECTORIES false ${root}/*)
  foreach(link IN LISTS present)
    if(NOT link IN_LIST wanted)
      file(REMOVE ${link})
    endif()
  endforeach()
endfunction()
