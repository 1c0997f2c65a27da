# What `cmake --install build --prefix PREFIX` lays out:
#   bin/                     the preview host and the thumbnailer
#   lib/solidpane/           the plugin file, the guard, libf3d and the wheel's
#                            libraries it needs, all with run paths relative to
#                            their own folder
#   share/                   desktop entry, thumbnailer entry, MIME package, icon (data/)
# Nothing installed names the build tree or the virtual environment, so the
# prefix can be moved as a whole.

include_guard(GLOBAL)

set_target_properties(solidpane solidpane-guard PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(solidpane-thumbnailer PROPERTIES INSTALL_RPATH "$ORIGIN/../${SOLIDPANE_INSTALL_PLUGINDIR}")
install(TARGETS solidpane-preview solidpane-thumbnailer RUNTIME DESTINATION bin)
install(TARGETS solidpane LIBRARY DESTINATION ${SOLIDPANE_INSTALL_PLUGINDIR})
install(TARGETS solidpane-guard RUNTIME DESTINATION ${SOLIDPANE_INSTALL_PLUGINDIR})

if(SOLIDPANE_F3D_FROM_WHEEL)
  find_program(SOLIDPANE_PATCHELF patchelf)
  if(NOT SOLIDPANE_PATCHELF)
    message(FATAL_ERROR
      "patchelf not found: the installed copy of libf3d needs it for its run path.\n"
      "Install the Debian package patchelf (scripts/setup.sh does).")
  endif()
  # Staged once per wheel in the build tree, so an install only copies.
  set(_staged "${PROJECT_BINARY_DIR}/libf3d-staged")
  add_custom_command(
    OUTPUT ${_staged}.stamp
    COMMAND ${CMAKE_COMMAND} -DLIBDIR=${SOLIDPANE_F3D_LIBDIR} -DHELPERDIR=${SOLIDPANE_F3D_HELPERDIR}
            -DOUT=${_staged} -DPATCHELF=${SOLIDPANE_PATCHELF} -DSTAMP=${_staged}.stamp
            -DSTRIP=${CMAKE_STRIP} -DNM=${CMAKE_NM}
            -P ${CMAKE_CURRENT_LIST_DIR}/StageLibf3d.cmake
    DEPENDS ${SOLIDPANE_F3D_LIBDIR}/libf3d.so ${CMAKE_CURRENT_LIST_DIR}/StageLibf3d.cmake
    COMMENT "Staging libf3d and the libraries it needs for installing"
    VERBATIM)
  add_custom_target(solidpane_stage_libf3d ALL DEPENDS ${_staged}.stamp)
  install(DIRECTORY ${_staged}/ DESTINATION ${SOLIDPANE_INSTALL_PLUGINDIR} USE_SOURCE_PERMISSIONS)
else()
  message(STATUS "libf3d from its SDK: an install relies on the system finding ${f3d_DIR}'s library")
endif()

# The desktop reads the MIME and desktop entry caches, not the files: refresh
# them, unless the install is staged for a package (DESTDIR), whose own
# scripts do it on the target system.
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
