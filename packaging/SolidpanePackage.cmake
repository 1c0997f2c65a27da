# The Debian package, made by CPack's DEB generator from the install rules:
#   cmake --build build --target package   ->   build/solidpane_<version>_amd64.deb
# It installs into /usr. dpkg-shlibdeps computes Depends from what the
# programs and libraries link; what they open at run time without linking
# (Mesa's EGL and drivers, Qt's platform plugins) is added by name. The MIME,
# desktop entry and icon caches are refreshed by the file triggers of
# shared-mime-info, desktop-file-utils and the icon theme, so the package
# ships no caches and its scripts only remove the settings file an
# administrator's run may have left beside the plugin.

include_guard(GLOBAL)

set(_here "${CMAKE_CURRENT_LIST_DIR}")
set(_doc "share/doc/${PROJECT_NAME}")

# The changelog a Debian package must carry, compressed as lintian expects
# (gzip -9, no name or time stamp in the header).
find_program(SOLIDPANE_GZIP gzip REQUIRED)
string(TIMESTAMP _date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${_here}/changelog.in" "${PROJECT_BINARY_DIR}/packaging/changelog" @ONLY)
add_custom_command(
  OUTPUT "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
  COMMAND ${SOLIDPANE_GZIP} -9nkf "${PROJECT_BINARY_DIR}/packaging/changelog"
  DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog"
  COMMENT "Compressing the package's changelog"
  VERBATIM)
add_custom_target(solidpane_package_changelog ALL DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog.gz")

install(FILES "${_here}/copyright" DESTINATION ${_doc})
install(FILES "${PROJECT_BINARY_DIR}/packaging/changelog.gz" DESTINATION ${_doc})
install(FILES "${_here}/lintian-overrides" DESTINATION share/lintian/overrides RENAME ${PROJECT_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(SOLIDPANE_PACKAGE_MAINTAINER "solidpane maintainers <maintainers@solidpane.example>" CACHE STRING
    "Name and mail address for the Debian package's Maintainer field and changelog")
set(CPACK_PACKAGE_CONTACT "${SOLIDPANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D model viewer, file manager thumbnails and Skimo plugin")
set(CPACK_PACKAGE_DESCRIPTION
    "Previews 3D models, CAD exchange files, animated scenes, point clouds and\n"
    "volume images with the F3D rendering library. The package holds a viewer\n"
    "window that steps through a folder of models, a thumbnailer for file\n"
    "managers, and the Skimo plugin both are built on.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/libf3d-staged")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libegl-mesa0, libgl1, libgl1-mesa-dri, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, bubblewrap")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_here}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# gzip: of the compressions Debian 12's dpkg reads, the quickest to make for the
# ~180 MB (xz packs smaller, at many times the time).
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
