# Installs the build tree into PREFIX (emptied first) and checks what a
# desktop needs: the programs in BINDIR, the menu entry in
# DATADIR/applications, and the icon it names in the hicolor theme (scalable
# drawing and every PNG size). The entry's Exec must be an installed program
# and its Icon the installed icon's name.
#
#   cmake -DBUILD_DIR=... -DPREFIX=... -DDATADIR=share -DBINDIR=bin
#         -DDESKTOP_ID=org.orvane.OrvanePro "-DICON_SIZES=48;128;256"
#         -P check_install.cmake
foreach(var BUILD_DIR PREFIX DATADIR BINDIR DESKTOP_ID ICON_SIZES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_install: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(missing)
macro(expect path)
  if(NOT EXISTS ${PREFIX}/${path} OR IS_DIRECTORY ${PREFIX}/${path})
    list(APPEND missing ${path})
  endif()
endmacro()

foreach(program orvane-pro orvane-mkdb jet)
  expect(${BINDIR}/${program})
  if(EXISTS ${PREFIX}/${BINDIR}/${program})
    # Installed programs must be runnable, not just copied.
    file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${PREFIX}/${BINDIR}/${program}
         UNRESOLVED_DEPENDENCIES_VAR unresolved)
    if(unresolved)
      message(FATAL_ERROR "${program}: unresolved libraries: ${unresolved}")
    endif()
  endif()
endforeach()

set(entry ${DATADIR}/applications/${DESKTOP_ID}.desktop)
set(icons ${DATADIR}/icons/hicolor)
expect(${entry})
expect(${icons}/scalable/apps/${DESKTOP_ID}.svg)
foreach(size ${ICON_SIZES})
  expect(${icons}/${size}x${size}/apps/${DESKTOP_ID}.png)
endforeach()
if(missing)
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "not installed under ${PREFIX}:\n  ${missing}")
endif()

# The entry launches an installed program and names the installed icon.
file(STRINGS ${PREFIX}/${entry} exec REGEX "^Exec=")
file(STRINGS ${PREFIX}/${entry} icon REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
string(REGEX REPLACE "^Icon=" "" icon "${icon}")
if(NOT EXISTS ${PREFIX}/${BINDIR}/${exec})
  message(FATAL_ERROR "the entry runs '${exec}', which is not installed in ${BINDIR}")
endif()
if(NOT icon STREQUAL DESKTOP_ID)
  message(FATAL_ERROR "the entry names icon '${icon}', the installed icon is '${DESKTOP_ID}'")
endif()

# Each PNG really is an image of its size (bytes 16-23: width and height).
foreach(size ${ICON_SIZES})
  file(READ ${PREFIX}/${icons}/${size}x${size}/apps/${DESKTOP_ID}.png head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 magic)
  string(SUBSTRING "${head}" 32 8 width)
  string(SUBSTRING "${head}" 40 8 height)
  math(EXPR w "0x${width}")
  math(EXPR h "0x${height}")
  if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT w EQUAL size OR NOT h EQUAL size)
    message(FATAL_ERROR "${size}x${size} icon is not a ${size}x${size} PNG (${w}x${h})")
  endif()
endforeach()
message(STATUS "installation under ${PREFIX} is complete")
