# What `cmake --install build --prefix PREFIX` lays out:
#   bin/                     the preview host and (not on Windows) the thumbnailer
#   lib/solidpane/           the plugin file, the guard, libf3d and the libraries
#   (solidpane/ on Windows)  it needs from the wheel or the SDK; on Linux all with
#                            run paths relative to their own folder
#   share/                   desktop entry, thumbnailer entry, MIME package, icon
#                            (data/; not on Windows)
# Nothing installed names the build tree, the virtual environment or the SDK,
# so the prefix can be moved as a whole.

include_guard(GLOBAL)

if(NOT WIN32)
  set_target_properties(solidpane solidpane-guard PROPERTIES INSTALL_RPATH "$ORIGIN")
  set_target_properties(solidpane-thumbnailer PROPERTIES INSTALL_RPATH "$ORIGIN/../${SOLIDPANE_INSTALL_PLUGINDIR}")
  install(TARGETS solidpane-thumbnailer RUNTIME DESTINATION bin)
endif()
install(TARGETS solidpane-preview RUNTIME DESTINATION bin)
install(TARGETS solidpane LIBRARY DESTINATION ${SOLIDPANE_INSTALL_PLUGINDIR})
install(TARGETS solidpane-guard RUNTIME DESTINATION ${SOLIDPANE_INSTALL_PLUGINDIR})

# libf3d and what it needs, staged once per library in the build tree so that
# an install only copies.
set(_staged "${PROJECT_BINARY_DIR}/libf3d-staged")
if(SOLIDPANE_F3D_FROM_WHEEL)
  find_program(SOLIDPANE_PATCHELF patchelf)
  if(NOT SOLIDPANE_PATCHELF)
    message(FATAL_ERROR
      "patchelf not found: the installed copy of libf3d needs it for its run path.\n"
      "Install the Debian package patchelf (scripts/setup.sh does).")
  endif()
  set(_stage_args -DLIBDIR=${SOLIDPANE_F3D_LIBDIR} -DHELPERDIR=${SOLIDPANE_F3D_HELPERDIR}
                  -DPATCHELF=${SOLIDPANE_PATCHELF} -DSTRIP=${CMAKE_STRIP} -DNM=${CMAKE_NM})
  set(_stage_depends ${SOLIDPANE_F3D_LIBDIR}/libf3d.so)
  set(_stage_comment "Staging libf3d and the libraries it needs from the wheel")
else()
  # The SDK's shared library with the SDK's runtime dependencies. Reading a
  # Windows DLL's imports takes dumpbin (MSVC) or objdump (MinGW).
  set(_stage_args "-DLIBRARY=$<TARGET_FILE:f3d::libf3d>")
  if(WIN32)
    get_filename_component(_tools "${CMAKE_LINKER}" DIRECTORY)
    find_program(SOLIDPANE_DUMPBIN dumpbin HINTS "${_tools}")
    find_program(SOLIDPANE_OBJDUMP objdump HINTS "${_tools}")
    if(SOLIDPANE_DUMPBIN)
      list(APPEND _stage_args -DDEPENDENCY_TOOL=dumpbin -DDEPENDENCY_COMMAND=${SOLIDPANE_DUMPBIN})
    elseif(SOLIDPANE_OBJDUMP)
      list(APPEND _stage_args -DDEPENDENCY_TOOL=objdump -DDEPENDENCY_COMMAND=${SOLIDPANE_OBJDUMP})
    else()
      message(FATAL_ERROR "Neither dumpbin nor objdump found beside ${CMAKE_LINKER}: "
                          "they read which DLLs f3d.dll needs. Configure from a Visual Studio developer prompt.")
    endif()
  endif()
  set(_stage_depends "$<TARGET_FILE:f3d::libf3d>")
  set(_stage_comment "Staging the libf3d SDK's library and its runtime dependencies")
endif()
add_custom_command(
  OUTPUT ${_staged}.stamp
  COMMAND ${CMAKE_COMMAND} ${_stage_args} -DOUT=${_staged} -DSTAMP=${_staged}.stamp
          -P ${CMAKE_CURRENT_LIST_DIR}/StageLibf3d.cmake
  DEPENDS ${_stage_depends} ${CMAKE_CURRENT_LIST_DIR}/StageLibf3d.cmake
  COMMENT "${_stage_comment}"
  VERBATIM)
add_custom_target(solidpane_stage_libf3d ALL DEPENDS ${_staged}.stamp)
install(DIRECTORY ${_staged}/ DESTINATION ${SOLIDPANE_INSTALL_PLUGINDIR} USE_SOURCE_PERMISSIONS)

# Windows has no run path: every program of the build tree that uses libf3d
# finds the DLLs in its own folder (the plugin file and the guard in plugin/,
# the tests, the benchmarks). The plugin file itself loads f3d.dll from its own
# folder when first used (src/platform/libf3dload_win.cpp), wherever the host
# application keeps it.
if(WIN32)
  function(solidpane_copy_libf3d_beside dir)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE" OR type STREQUAL "MODULE_LIBRARY")
        add_dependencies(${target} solidpane_stage_libf3d)
        add_custom_command(TARGET ${target} POST_BUILD
          COMMAND ${CMAKE_COMMAND} -E copy_directory ${_staged} $<TARGET_FILE_DIR:${target}>
          VERBATIM)
      endif()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
      solidpane_copy_libf3d_beside("${subdir}")
    endforeach()
  endfunction()
  solidpane_copy_libf3d_beside("${PROJECT_SOURCE_DIR}")
endif()

# The desktop reads the MIME and desktop entry caches, not the files: refresh
# them, unless the install is staged for a package (DESTDIR), whose own
# scripts do it on the target system.
if(WIN32)
  return()
endif()
install(CODE [[
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "Staged install (DESTDIR): the MIME and desktop caches are left to the package")
  else()
    foreach(step IN ITEMS "update-mime-database|share/mime|shared-mime-info"
                          "update-desktop-database|share/applications|desktop-file-utils")
      string(REPLACE "|" ";" step "${step}")
      list(GET step 0 tool)
      list(GET step 1 folder)
      list(GET step 2 package)
      unset(tool_path)
      find_program(tool_path ${tool} NO_CACHE)
      if(tool_path)
        message(STATUS "Running ${tool} ${CMAKE_INSTALL_PREFIX}/${folder}")
        execute_process(COMMAND ${tool_path} ${CMAKE_INSTALL_PREFIX}/${folder} RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
          message(WARNING "${tool} failed; run it yourself: ${tool} ${CMAKE_INSTALL_PREFIX}/${folder}")
        endif()
      else()
        message(STATUS "${tool} not found: install the Debian package ${package}, then run "
                       "${tool} ${CMAKE_INSTALL_PREFIX}/${folder}")
      endif()
    endforeach()
  endif()
]])

# The Debian package of this install.
include(${PROJECT_SOURCE_DIR}/packaging/SolidpanePackage.cmake)
