# The CMakeLists name their source files one by one. So that a file someone
# forgot to add is never left out without a word (a test file that is never
# built is a test that never runs), configuration stops on any .cpp file
# under the checked folders that no target builds.
#
# A folder below a checked one that has a CMakeLists.txt of its own (a
# benchmark, a fuzzer) lists its files itself and is not checked.

# Every .cpp file built by a target of <dir> or of a folder below it.
function(_orvane_built_sources dir out)
  set(built)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(NOT sources)
      continue()
    endif()
    foreach(source ${sources})
      if(source MATCHES "\\.cpp$" AND NOT source MATCHES "^\\$<")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
        list(APPEND built ${path})
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    _orvane_built_sources(${subdir} below)
    list(APPEND built ${below})
  endforeach()
  set(${out} ${built} PARENT_SCOPE)
endfunction()

# orvane_check_sources_listed(<folder>... [SKIP_TESTS])
# Folders are relative to the top of the source tree. SKIP_TESTS leaves out
# the tests/ folders (their targets exist only when the tests are built).
function(orvane_check_sources_listed)
  cmake_parse_arguments(PARSE_ARGV 0 arg "SKIP_TESTS" "" "")
  _orvane_built_sources(${CMAKE_SOURCE_DIR} built)
  set(missing)
  foreach(folder ${arg_UNPARSED_ARGUMENTS})
    set(top ${CMAKE_SOURCE_DIR}/${folder})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${top}/*.cpp)
    foreach(file ${found})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
      if(file IN_LIST built OR (arg_SKIP_TESTS AND relative MATCHES "(^|/)tests/"))
        continue()
      endif()
      set(own_list FALSE)
      cmake_path(GET file PARENT_PATH dir)
      while(NOT dir STREQUAL top)
        if(EXISTS ${dir}/CMakeLists.txt)
          set(own_list TRUE)
          break()
        endif()
        cmake_path(GET dir PARENT_PATH dir)
      endwhile()
      if(NOT own_list)
        list(APPEND missing ${relative})
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR
      "These source files are in no list of sources; add each one to the list "
      "of its folder in the CMakeLists.txt that builds that folder:\n  ${text}")
  endif()
endfunction()
