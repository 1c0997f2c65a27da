# Provides the target f3d::libf3d, and SOLIDPANE_F3D_FROM_WHEEL telling where it
# comes from:
#
# - OFF: the libf3d SDK's own CMake package (find_package(f3d 4.0 CONFIG
#   COMPONENTS library); the package accepts any 4.x, SameMajorVersion), with its
#   headers. Only a shared libf3d is taken: the plugin file and the guard share
#   one copy of the library placed beside them.
# - ON: the PyPI wheel f3d==4.0.0 in a Python virtual environment
#   (SOLIDPANE_F3D_PYTHON names its interpreter): the wheel ships libf3d.so but
#   no headers, so the target pairs it with our declarations in third_party/libf3d.

option(SOLIDPANE_USE_F3D_SDK "Use an installed libf3d SDK when one is found (else the PyPI wheel)" ON)

# Asks a child CMake what find_package(f3d) makes of the installed SDK. A child,
# because the config file of a static libf3d install stops with a fatal error,
# which QUIET does not suppress and which would end this configuration. Sets
# <prefix>_RESULT to NONE, SHARED_LIBRARY, STATIC_LIBRARY, ... or FAILED, and
# <prefix>_DETAIL to the package folder or the child's first error line.
function(solidpane_probe_f3d_sdk prefix)
  set(probe "${PROJECT_BINARY_DIR}/f3d-sdk-probe")
  file(WRITE "${probe}/CMakeLists.txt" [[
cmake_minimum_required(VERSION 3.21)
project(f3d_sdk_probe LANGUAGES NONE)
find_package(f3d 4.0 CONFIG QUIET COMPONENTS library)
if(TARGET f3d::libf3d)
  get_target_property(type f3d::libf3d TYPE)
  message(STATUS "f3d-sdk-probe: ${type}|${f3d_DIR}")
else()
  message(STATUS "f3d-sdk-probe: NONE|")
endif()
]])
  # The search settings of this configuration, as the child's initial cache.
  set(init "")
  foreach(var CMAKE_MAKE_PROGRAM CMAKE_PREFIX_PATH CMAKE_FIND_ROOT_PATH CMAKE_TOOLCHAIN_FILE f3d_DIR f3d_ROOT VTK_DIR)
    if(DEFINED ${var})
      string(APPEND init "set(${var} [==[${${var}}]==] CACHE STRING \"\")\n")
    endif()
  endforeach()
  file(WRITE "${probe}/init.cmake" "${init}")
  file(REMOVE_RECURSE "${probe}/build")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -C "${probe}/init.cmake" -S "${probe}" -B "${probe}/build" -G "${CMAKE_GENERATOR}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 AND out MATCHES "f3d-sdk-probe: ([A-Z_]+)\\|([^\n]*)")
    set(${prefix}_RESULT "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${prefix}_DETAIL "${CMAKE_MATCH_2}" PARENT_SCOPE)
  else()
    string(REGEX MATCH "CMake Error[^\n]*\n([^\n]+\n)*" first "${err}")
    string(REGEX REPLACE "Call Stack.*" "" first "${first}")
    string(REGEX REPLACE "[ \n]+" " " first "${first}")
    string(STRIP "${first}" first)
    set(${prefix}_RESULT FAILED PARENT_SCOPE)
    set(${prefix}_DETAIL "${first}" PARENT_SCOPE)
  endif()
endfunction()

set(SOLIDPANE_F3D_FROM_WHEEL ON)
if(SOLIDPANE_USE_F3D_SDK)
  solidpane_probe_f3d_sdk(_f3d_sdk)
  if(_f3d_sdk_RESULT STREQUAL "SHARED_LIBRARY")
    find_package(f3d 4.0 CONFIG REQUIRED COMPONENTS library)
    message(STATUS "libf3d: using the installed SDK ${f3d_VERSION} (${f3d_DIR})")
    set(SOLIDPANE_F3D_FROM_WHEEL OFF)
  elseif(_f3d_sdk_RESULT STREQUAL "FAILED")
    message(WARNING "libf3d: the installed SDK cannot be used, its CMake package failed (${_f3d_sdk_DETAIL}); "
                    "falling back to the PyPI wheel. A static libf3d install does this: install the shared one.")
  elseif(NOT _f3d_sdk_RESULT STREQUAL "NONE")
    message(WARNING "libf3d: the SDK at ${_f3d_sdk_DETAIL} holds a ${_f3d_sdk_RESULT}, not a shared libf3d; "
                    "falling back to the PyPI wheel.")
  endif()
endif()
if(NOT SOLIDPANE_F3D_FROM_WHEEL)
  return()
endif()

set(SOLIDPANE_F3D_PYTHON "" CACHE FILEPATH "Python interpreter of the virtual environment holding f3d==4.0.0")
if(NOT SOLIDPANE_F3D_PYTHON)
  message(FATAL_ERROR
    "libf3d not found: no shared libf3d SDK (find_package(f3d 4.0 CONFIG)) and SOLIDPANE_F3D_PYTHON is not set.\n"
    "Run scripts/setup.sh, which makes the virtual environment and passes it to CMake, "
    "or point CMAKE_PREFIX_PATH at the libf3d SDK.")
endif()

execute_process(
  COMMAND "${SOLIDPANE_F3D_PYTHON}" -c
    "import importlib.util, os; s = importlib.util.find_spec('f3d'); print(os.path.dirname(s.origin))"
  OUTPUT_VARIABLE _f3d_pkg OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _f3d_rc ERROR_QUIET)
if(NOT _f3d_rc EQUAL 0 OR NOT EXISTS "${_f3d_pkg}/lib64/libf3d.so")
  message(FATAL_ERROR
    "The Python at ${SOLIDPANE_F3D_PYTHON} has no f3d package with lib64/libf3d.so.\n"
    "Install it with: ${SOLIDPANE_F3D_PYTHON} -m pip install f3d==4.0.0 (scripts/setup.sh does this).")
endif()

set(SOLIDPANE_F3D_LIBDIR "${_f3d_pkg}/lib64" CACHE INTERNAL "Folder of the wheel's libf3d.so")
# The helper libraries the wheel's libf3d.so finds through its run path.
get_filename_component(_f3d_helpers "${_f3d_pkg}/../f3d.libs" ABSOLUTE)
set(SOLIDPANE_F3D_HELPERDIR "${_f3d_helpers}" CACHE INTERNAL "Folder of the wheel's helper libraries")
message(STATUS "libf3d: wheel library ${SOLIDPANE_F3D_LIBDIR}/libf3d.so with declarations in third_party/libf3d")

add_library(f3d::libf3d SHARED IMPORTED GLOBAL)
set_target_properties(f3d::libf3d PROPERTIES
  IMPORTED_LOCATION "${SOLIDPANE_F3D_LIBDIR}/libf3d.so"
  IMPORTED_SONAME "libf3d.so"
  INTERFACE_INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/third_party/libf3d/include")
# Binaries in the build tree find the wheel's library through the run path
# CMake gives them; an install replaces it with one relative to the installed
# binary (cmake/SolidpaneInstall.cmake).
