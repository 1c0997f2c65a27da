# The KDE thumbnail plugin from the main build: its own project (kde/),
# configured and built after the desktop files that give its MIME types, and
# installed where the system's KIO looks for thumbnail plugins. On by
# default where KIO's development files are (libkf5kio-dev).
include_guard(GLOBAL)

find_file(SOLIDPANE_KF5KIO_CONFIG KF5KIOConfig.cmake
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/KF5KIO /usr/lib/cmake/KF5KIO NO_DEFAULT_PATH)
if(SOLIDPANE_KF5KIO_CONFIG)
  set(_kde_default ON)
else()
  set(_kde_default OFF)
endif()
option(SOLIDPANE_KDE_THUMBNAILS "Build the KDE thumbnail plugin (needs libkf5kio-dev)" ${_kde_default})
if(NOT SOLIDPANE_KDE_THUMBNAILS)
  message(STATUS "KDE thumbnail plugin: not built (install libkf5kio-dev for KIO's development files)")
  return()
endif()
if(NOT SOLIDPANE_KF5KIO_CONFIG)
  message(FATAL_ERROR "SOLIDPANE_KDE_THUMBNAILS is on, but KIO's development files are missing: "
                      "install the Debian package libkf5kio-dev (scripts/setup.sh does)")
endif()

include(ExternalProject)
set(SOLIDPANE_KDE_BINARY_DIR ${PROJECT_BINARY_DIR}/kde)
ExternalProject_Add(solidpane_kde
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/kde
  BINARY_DIR ${SOLIDPANE_KDE_BINARY_DIR}
  # -Wno-dev: KDE's package files trip newer CMake's policy warnings.
  CMAKE_ARGS -Wno-dev -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
             -DSOLIDPANE_KDE_METADATA_DIR=${SOLIDPANE_DESKTOPFILES_DIR}
             -DSOLIDPANE_THUMBNAILER_INSTALLED=${CMAKE_INSTALL_PREFIX}/bin/solidpane-thumbnailer
             -DSOLIDPANE_KDE_PROBE_DIR=$<$<BOOL:${SOLIDPANE_BUILD_TESTS}>:${PROJECT_SOURCE_DIR}/tests/kde>
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  DEPENDS solidpane_desktopfiles
  USES_TERMINAL_BUILD ON)
set(SOLIDPANE_KDE_PLUGINDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/qt5/plugins/kf5/thumbcreator")
install(FILES ${SOLIDPANE_KDE_BINARY_DIR}/solidpanethumbnail.so DESTINATION ${SOLIDPANE_KDE_PLUGINDIR} COMPONENT kde)
set(SOLIDPANE_KDE_PROBE ${SOLIDPANE_KDE_BINARY_DIR}/probe/kdepreviewprobe)
message(STATUS "KDE thumbnail plugin: built, installed into ${SOLIDPANE_KDE_PLUGINDIR} (package solidpane-kde)")
