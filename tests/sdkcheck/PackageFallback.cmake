# One case of finding libf3d, run by ctest:
#   cmake -DKIND=SHARED|STATIC|BROKEN -DEXPECT=sdk|wheel -DSOURCE_DIR=<repository>
#         -DWORK=<folder> -DPYTHON=<wheel's python> -DGENERATOR=<generator> -P PackageFallback.cmake
# Writes a libf3d CMake package of that kind, laid out as the SDK installs its
# own (lib/cmake/f3d, version 4.0.0, SameMajorVersion, component library),
# configures package/ against it and checks that configuring succeeds and takes
# the expected library. BROKEN stands for a static install whose targets file
# stops with a fatal error, as one whose dependencies are not found does.

include(CMakePackageConfigHelpers)
set(prefix "${WORK}/${KIND}/prefix")
set(config "${prefix}/lib/cmake/f3d")
file(REMOVE_RECURSE "${WORK}/${KIND}")
file(MAKE_DIRECTORY "${config}" "${prefix}/include/f3d" "${prefix}/lib")
file(TOUCH "${prefix}/lib/libf3d.so")
write_basic_package_version_file("${config}/f3dConfigVersion.cmake" VERSION 4.0.0 COMPATIBILITY SameMajorVersion)
file(WRITE "${config}/f3dConfig.cmake" [[
get_filename_component(PACKAGE_PREFIX_DIR "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT f3d_FIND_COMPONENTS)
  set(f3d_FIND_COMPONENTS library)
endif()
foreach(component ${f3d_FIND_COMPONENTS})
  include("${CMAKE_CURRENT_LIST_DIR}/${component}-config.cmake")
endforeach()
]])
file(WRITE "${config}/library-config.cmake" [[
include("${CMAKE_CURRENT_LIST_DIR}/f3dLibraryTargets.cmake")
set(f3d_library_FOUND TRUE)
]])
if(KIND STREQUAL "BROKEN")
  set(targets "message(FATAL_ERROR \"The following imported targets are referenced, but are missing: VTK::CommonCore\")\n")
else()
  set(targets "add_library(f3d::libf3d ${KIND} IMPORTED)\n"
              "set_target_properties(f3d::libf3d PROPERTIES IMPORTED_LOCATION \"\${PACKAGE_PREFIX_DIR}/lib/libf3d.so\"\n"
              "  INTERFACE_INCLUDE_DIRECTORIES \"\${PACKAGE_PREFIX_DIR}/include\")\n")
endif()
file(WRITE "${config}/f3dLibraryTargets.cmake" ${targets})

execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/sdkcheck/package" -B "${WORK}/${KIND}/build" -G "${GENERATOR}"
          "-DSOLIDPANE_SOURCE_DIR=${SOURCE_DIR}" "-DCMAKE_PREFIX_PATH=${prefix}" "-DSOLIDPANE_F3D_PYTHON=${PYTHON}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring against a ${KIND} libf3d package failed")
endif()
if(NOT out MATCHES "f3d-package-check: ${EXPECT}")
  message(FATAL_ERROR "a ${KIND} libf3d package: expected the ${EXPECT} library")
endif()
