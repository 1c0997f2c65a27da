# The Debian package, made by CPack's DEB generator from the install rules:
#   cmake --build build --target package   ->   build/solidpane_<version>_amd64.deb
# It installs into /usr. dpkg-shlibdeps computes Depends from what the
# programs and libraries link; what they open at run time without linking
# (Mesa's EGL and drivers, Qt's platform plugins) is added by name. The MIME,
# desktop entry and icon caches are refreshed by the file triggers of
# shared-mime-info, desktop-file-utils and the icon theme, so the package
# ships no caches and its scripts only remove the settings file that runs as
# root of earlier builds left beside the plugin.

include_guard(GLOBAL)

set(_here "${CMAKE_CURRENT_LIST_DIR}")
set(_doc "share/doc/${PROJECT_NAME}")

# Who answers for the package: as Debian's own tools take it, from DEBFULLNAME
# and DEBEMAIL, else from the source tree's git identity.
set(_maintainer "")
if(NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.name WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE _name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.email WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE _mail OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_name AND _mail)
      set(_maintainer "${_name} <${_mail}>")
    endif()
  endif()
endif()
if(NOT _maintainer MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  set(_maintainer "solidpane maintainers <maintainers@solidpane.example>")
endif()
set(SOLIDPANE_PACKAGE_MAINTAINER "${_maintainer}" CACHE STRING
    "Name and mail address for the Debian package's Maintainer field and changelog")
if(SOLIDPANE_PACKAGE_MAINTAINER MATCHES "@solidpane\\.example>$")
  message(WARNING "The Debian package names no one who answers for it (${SOLIDPANE_PACKAGE_MAINTAINER}): "
                  "set DEBFULLNAME and DEBEMAIL, or configure with -DSOLIDPANE_PACKAGE_MAINTAINER=\"Name <address>\"")
endif()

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

# The copyright file: the project's licence, the bundled libraries' and, from
# the wheel, F3D's own licence and third-party notices.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" SOLIDPANE_LICENSE)
string(STRIP "${SOLIDPANE_LICENSE}" SOLIDPANE_LICENSE)
set(SOLIDPANE_F3D_LICENSE "BSD-3-Clause; the library's sources carry its text.")
if(SOLIDPANE_F3D_FROM_WHEEL)
  file(GLOB _f3d_licenses "${SOLIDPANE_F3D_LIBDIR}/../../f3d-*.dist-info/licenses/*.md")
  list(SORT _f3d_licenses)
  if(_f3d_licenses)
    set(SOLIDPANE_F3D_LICENSE "")
    foreach(_file IN LISTS _f3d_licenses)
      file(READ "${_file}" _text)
      string(APPEND SOLIDPANE_F3D_LICENSE "${_text}\n")
    endforeach()
    string(STRIP "${SOLIDPANE_F3D_LICENSE}" SOLIDPANE_F3D_LICENSE)
  endif()
endif()
configure_file("${_here}/copyright.in" "${PROJECT_BINARY_DIR}/packaging/copyright" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/packaging/copyright" DESTINATION ${_doc})

# Manual pages from the programs' own --help (help2man), compressed as the
# changelog is. The preview host needs a Qt platform to answer: offscreen.
find_program(SOLIDPANE_HELP2MAN help2man)
if(NOT SOLIDPANE_HELP2MAN)
  message(FATAL_ERROR "help2man not found: the manual pages are made from the programs' --help.\n"
                      "Install the Debian package help2man (scripts/setup.sh does).")
endif()
set(_pages "")
foreach(_page IN ITEMS "solidpane-preview|preview 3D models and step through a folder of them"
                       "solidpane-thumbnailer|draw the thumbnail of a 3D model for file managers")
  string(REPLACE "|" ";" _page "${_page}")
  list(GET _page 0 _program)
  list(GET _page 1 _summary)
  set(_man "${PROJECT_BINARY_DIR}/packaging/${_program}.1")
  add_custom_command(
    OUTPUT "${_man}.gz"
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${SOLIDPANE_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
            --name=${_summary} --output=${_man} $<TARGET_FILE:${_program}>
    COMMAND ${SOLIDPANE_GZIP} -9nf "${_man}"
    DEPENDS ${_program}
    COMMENT "Writing the manual page of ${_program}"
    VERBATIM)
  list(APPEND _pages "${_man}.gz")
endforeach()
add_custom_target(solidpane_manual_pages ALL DEPENDS ${_pages})
install(FILES ${_pages} DESTINATION share/man/man1)
install(FILES "${PROJECT_BINARY_DIR}/packaging/changelog.gz" DESTINATION ${_doc})
install(FILES "${_here}/lintian-overrides" DESTINATION share/lintian/overrides RENAME ${PROJECT_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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
set(CPACK_DEBIAN_PACKAGE_SOURCE ${PROJECT_NAME})

# The KDE thumbnail plugin, where it is built, is a package of its own,
# solidpane-kde, so that KDE's libraries are its dependencies and not those of
# every desktop that installs solidpane.
if(SOLIDPANE_KDE_THUMBNAILS)
  set(_kde_doc "share/doc/${PROJECT_NAME}-kde")
  configure_file("${_here}/copyright-kde.in" "${PROJECT_BINARY_DIR}/packaging/copyright-kde" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/packaging/copyright-kde" DESTINATION ${_kde_doc} RENAME copyright COMPONENT kde)
  install(FILES "${PROJECT_BINARY_DIR}/packaging/changelog.gz" DESTINATION ${_kde_doc} COMPONENT kde)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified kde)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME ${PROJECT_NAME})
  set(CPACK_DEBIAN_UNSPECIFIED_FILE_NAME DEB-DEFAULT)
  # Each package's description with its own synopsis first: CPack puts the
  # project's summary before every description unless it is left at its default.
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  set(CPACK_DEBIAN_KDE_PACKAGE_NAME ${PROJECT_NAME}-kde)
  set(CPACK_DEBIAN_KDE_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_KDE_DESCRIPTION
      "3D model thumbnails in KDE's file manager\n"
      "The thumbnail plugin of KDE's KIO for the 3D models, CAD files, point\n"
      "clouds and volumes that solidpane reads: Dolphin shows thumbnails of\n"
      "them, drawn by the thumbnailer of the package solidpane.")
  string(JOIN "" CPACK_DEBIAN_KDE_DESCRIPTION ${CPACK_DEBIAN_KDE_DESCRIPTION})
  set(CPACK_DEBIAN_KDE_PACKAGE_DEPENDS "${PROJECT_NAME} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_KDE_PACKAGE_RECOMMENDS "kio-extras")
  set(CPACK_DEBIAN_KDE_PACKAGE_SECTION kde)
  # The settings file's clean-up is the main package's alone.
  unset(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_CONTROL_EXTRA "${_here}/postrm")
endif()
# gzip: of the compressions Debian 12's dpkg reads, the quickest to make for the
# ~180 MB (xz packs smaller, at many times the time).
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
