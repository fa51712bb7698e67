# Checks a desktop entry with desktop-file-validate:
#   cmake -DENTRY=file.desktop -P validate_entry.cmake
find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message(STATUS "desktop-file-validate is not installed")
  return()
endif()
execute_process(COMMAND ${VALIDATE} ${ENTRY}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
# The tool also prints hints and warnings with a zero status: an entry we
# ship must not draw any remark at all.
if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate ${ENTRY}:\n${out}${err}")
endif()
