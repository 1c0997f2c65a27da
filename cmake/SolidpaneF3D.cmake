# Provides the target f3d::libf3d.
#
# When the libf3d SDK is installed, its own CMake package is used. Otherwise the
# library comes from the PyPI wheel f3d==4.0.0 in a Python virtual environment
# (SOLIDPANE_F3D_PYTHON names its interpreter): the wheel ships libf3d.so but no
# headers, so the target pairs it with our declarations in third_party/libf3d.

find_package(f3d 4.0 CONFIG QUIET)
if(TARGET f3d::libf3d)
  message(STATUS "libf3d: using the installed SDK (${f3d_DIR})")
  set(SOLIDPANE_F3D_FROM_WHEEL OFF)
  return()
endif()

set(SOLIDPANE_F3D_PYTHON "" CACHE FILEPATH "Python interpreter of the virtual environment holding f3d==4.0.0")
if(NOT SOLIDPANE_F3D_PYTHON)
  message(FATAL_ERROR
    "libf3d not found: no f3d SDK (find_package(f3d 4.0 CONFIG)) and SOLIDPANE_F3D_PYTHON is not set.\n"
    "Run scripts/setup.sh, which makes the virtual environment and passes it to CMake.")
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
set(SOLIDPANE_F3D_FROM_WHEEL ON)
message(STATUS "libf3d: wheel library ${SOLIDPANE_F3D_LIBDIR}/libf3d.so with declarations in third_party/libf3d")

add_library(f3d::libf3d SHARED IMPORTED GLOBAL)
set_target_properties(f3d::libf3d PROPERTIES
  IMPORTED_LOCATION "${SOLIDPANE_F3D_LIBDIR}/libf3d.so"
  IMPORTED_SONAME "libf3d.so"
  INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../third_party/libf3d/include")
# Binaries in the build tree find the wheel's library through the run path
# CMake gives them; an install replaces it with one relative to the installed
# binary (cmake/SolidpaneInstall.cmake).
