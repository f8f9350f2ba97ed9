# Reads the include lines of the sources and fails on an include against the direction of the
# layers:
#   src/platform (but ui/) and src/sql  Qt Core, libpq and the C++ and system headers only: no
#       widget, no QScintilla, nothing of the window folders. Qt headers must be Qt Core's.
#   src/sql                             of the platform, only pg/ (and settings, never ui/).
#   src/workspace                       no header of an object editor window (editors are opened
#       by kind through the registry of factories; the headers in WORKSPACE_EDITOR_HEADERS
#       below may be included) and never the main window's header.
# Run as: cmake -DSOURCE_DIR=<root> -DQTCORE_DIRS=<include dirs of Qt6::Core> -P check_includes.cmake

# The editors' headers that the workspace may include: no editor window among them (the kinds
# table and registry of factories, the apply dialog).
cmake_minimum_required(VERSION 3.25)

set(WORKSPACE_EDITOR_HEADERS uGoToLine.h uApi.h uEditorKinds.h uChangingMetadata.h)
set(WINDOW_FOLDERS shell workspace editors codecontrol transfer wizards app)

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
    elseif(header STREQUAL "shell/uKorvalde.h")
      fail("${rel}" "${line}" "the workspace reaches the main window through TOpenConnectionHost")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes against the layers:\n${failures}")
endif()
list(LENGTH plain_sources plain_count)
list(LENGTH workspace_sources workspace_count)
message(STATUS "layers: ${plain_count} plain and ${workspace_count} workspace sources follow the layers")
