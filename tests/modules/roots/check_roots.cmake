# Configures the project of this folder twice, with a header first in one module
# and then moved to the other, and checks each time that every module's include
# root holds links to its own headers and to nothing else.
# cmake -DMODULES_CMAKE=<cmake/modules.cmake> -DWORK=<folder> -P check_roots.cmake
set(project_dir ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE ${WORK})

function(check_root module)
  set(root ${WORK}/modules/${module})
  file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  list(SORT present)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT present STREQUAL expected)
    message(FATAL_ERROR "${module}'s root holds '${present}', not '${expected}'")
  endif()
  foreach(spelling IN LISTS expected)
    file(READ_SYMLINK ${root}/${spelling} target)
    if(NOT target STREQUAL "${project_dir}/${spelling}")
      message(FATAL_ERROR "${root}/${spelling} leads to '${target}', not to the header")
    endif()
  endforeach()
endfunction()

foreach(owner IN ITEMS rules panel)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${project_dir} -B ${WORK}
            -DCORVANE_MODULES_CMAKE=${MODULES_CMAKE} -DMOVED_TO=${owner}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring with the header in ${owner} failed:\n${output}")
  endif()
  if(owner STREQUAL "rules")
    check_root(rules parts/rules.h parts/moved.h)
    check_root(panel parts/panel.h)
  else()
    check_root(rules parts/rules.h)
    check_root(panel parts/panel.h parts/moved.h)
  endif()
endforeach()
message(STATUS "each root holds its own headers")
