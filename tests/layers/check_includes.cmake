# Reads the include lines of the sources and fails on an include against the direction of the
# floors. Each folder of src/ includes only its own folder and the floors below it:
#   platform < sql < common < codecontrol < editors < workspace < shell < app
# and the wizards stand on the platform alone. Besides:
#   src/platform (but ui/) and src/sql  Qt Core, libpq and the C++ and system headers only: no
#       widget, no QScintilla. Qt headers must be Qt Core's.
#   src/platform                        never platform/ui outside ui/ itself.
#   src/workspace                       no header of an object editor window (editors are opened
#       by kind through the registry of factories in src/common; the headers in
#       WORKSPACE_EDITOR_HEADERS below may be included), and no tool window of the main window
#       (they are opened by kind through the registry of tool windows).
# Run as: cmake -DSOURCE_DIR=<root> -DQTCORE_DIRS=<include dirs of Qt6::Core> -P check_includes.cmake

# The editors' headers that the workspace may include: no editor window among them (go to line,
# the tool of the API, the apply dialog).
cmake_minimum_required(VERSION 3.25)

set(WORKSPACE_EDITOR_HEADERS uGoToLine.h uApi.h uChangingMetadata.h)
set(FLOORS platform sql common codecontrol editors workspace shell app)
set(WINDOW_FOLDERS common codecontrol editors workspace shell wizards app)

set(failures "")
macro(fail file line message)
  string(APPEND failures "  ${file}: ${line}\n    ${message}\n")
endmacro()

function(qt_core_header name result)
  foreach(dir ${QTCORE_DIRS})
    if(EXISTS "${dir}/${name}")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

function(includes_of file result)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(${result} "${lines}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE plain_sources "${SOURCE_DIR}/src/sql/*.h" "${SOURCE_DIR}/src/sql/*.cpp"
  "${SOURCE_DIR}/src/platform/*.h" "${SOURCE_DIR}/src/platform/*.cpp")
list(FILTER plain_sources EXCLUDE REGEX "/src/platform/ui/")
foreach(file ${plain_sources})
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
  includes_of("${file}" lines)
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
    if(line MATCHES "<")
      if(header MATCHES "^Q")
        string(REGEX REPLACE "^QtCore/" "" core_name "${header}")
        qt_core_header("${core_name}" found)
        if(header MATCHES "/" AND NOT header MATCHES "^QtCore/")
          set(found FALSE)
        endif()
        if(NOT found)
          fail("${rel}" "${line}" "only Qt Core headers here: the plain layers build without widgets")
        endif()
      elseif(header MATCHES "^Qsci/")
        fail("${rel}" "${line}" "QScintilla belongs to the window folders")
      endif()
    else()
      string(REGEX MATCH "^[a-z]+" top "${header}")
      if(top IN_LIST WINDOW_FOLDERS)
        fail("${rel}" "${line}" "a plain layer never includes a window folder")
      elseif(header MATCHES "^platform/ui/")
        fail("${rel}" "${line}" "a plain layer never includes platform/ui")
      elseif(rel MATCHES "^src/platform/" AND header MATCHES "^sql/")
        fail("${rel}" "${line}" "the platform is below sql")
      endif()
    endif()
  endforeach()
endforeach()

# Every folder: only its own floor and those below it.
file(GLOB_RECURSE all_sources "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
foreach(file ${all_sources})
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
  string(REGEX REPLACE "^src/([^/]+)/.*$" "\\1" folder "${rel}")
  list(FIND FLOORS "${folder}" folder_floor)
  includes_of("${file}" lines)
  foreach(line ${lines})
    if(NOT line MATCHES "\"")
      continue()
    endif()
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      continue()
    endif()
    string(REGEX MATCH "^[a-z]+" top "${header}")
    list(FIND FLOORS "${top}" header_floor)
    if(folder STREQUAL "wizards")
      if(NOT top STREQUAL "platform" AND NOT top STREQUAL "wizards" AND (header_floor GREATER -1))
        fail("${rel}" "${line}" "the wizards stand on the platform alone")
      endif()
    elseif(top STREQUAL "wizards" AND NOT folder STREQUAL "wizards")
      fail("${rel}" "${line}" "no floor includes the wizards")
    elseif(folder_floor GREATER -1 AND header_floor GREATER folder_floor)
      string(REPLACE ";" " < " order "${FLOORS}")
      fail("${rel}" "${line}" "${folder} includes only its own floor and those below it (${order})")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE workspace_sources "${SOURCE_DIR}/src/workspace/*.h" "${SOURCE_DIR}/src/workspace/*.cpp")
foreach(file ${workspace_sources})
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
  includes_of("${file}" lines)
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
    if(header MATCHES "^editors/")
      string(REGEX REPLACE "^editors/" "" name "${header}")
      if(NOT name IN_LIST WORKSPACE_EDITOR_HEADERS)
        fail("${rel}" "${line}"
          "the workspace opens object editors by kind through the registry, never by their header")
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes against the layers:\n${failures}")
endif()
list(LENGTH plain_sources plain_count)
list(LENGTH all_sources all_count)
message(STATUS "layers: ${all_count} sources follow the floors, ${plain_count} of them plain")
