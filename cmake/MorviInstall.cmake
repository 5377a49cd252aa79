# Installed layout: executables in bin/, data in share/morvi/, the desktop entry and icons
# where desktops look for them. The program finds share/morvi from its own folder (bin/..),
# so any prefix works; the user's files go to the XDG folders.
include(GNUInstallDirs)

foreach(exe morvi morvi-cli)
  if(TARGET ${exe})
    install(TARGETS ${exe} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${MORVI_DATA_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/morvi)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/morvi.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/morvi.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/morvi-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME morvi.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/jp.example.morvi.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/completion/morvi-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME morvi)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages and the changelog go in compressed, as Debian wants them: gzip -9n (no name, no
# time stamp), made when CMake configures and again when one of them changes.
set(MORVI_GZIPPED_DOCS
    packaging/man/morvi.1 ${CMAKE_INSTALL_MANDIR}/man1
    packaging/man/morvi-cli.1 ${CMAKE_INSTALL_MANDIR}/man1
    packaging/man/ja/morvi.1 ${CMAKE_INSTALL_MANDIR}/ja/man1
    packaging/man/ja/morvi-cli.1 ${CMAKE_INSTALL_MANDIR}/ja/man1
    packaging/changelog ${CMAKE_INSTALL_DOCDIR})
while(MORVI_GZIPPED_DOCS)
  list(POP_FRONT MORVI_GZIPPED_DOCS source destination)
  string(REPLACE "/" "_" flat ${source})
  set(gzipped ${CMAKE_BINARY_DIR}/gzipped/${flat}.gz)
  get_filename_component(name ${source} NAME)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/gzipped)
  execute_process(COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/${source} OUTPUT_FILE ${gzipped}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
  install(FILES ${gzipped} DESTINATION ${destination} RENAME ${name}.gz)
endwhile()

# cpack -G DEB (the default generator here).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvi)
set(CPACK_PACKAGE_VENDOR "Morvi developers")
set(CPACK_PACKAGE_CONTACT "Morvi developers <morvi@example.jp>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Calendar pictures and wallpapers with Japanese holidays")
# Debian wants the lines of the long description within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Morvi draws a block of month calendars, with Japanese public and substitute\n"
    "holidays, over a picture and writes it as BMP, JPEG or PNG, or makes it the\n"
    "desktop wallpaper. morvi-cli does the same from the command line and can\n"
    "redraw the picture when the month changes, from a daily systemd user timer.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries (Qt 6 Gui and Widgets with their xcb and offscreen platforms, libturbojpeg,
# libstdc++) come from dpkg-shlibdeps (dpkg-dev) over the built programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The calendar's digits are measured in the IPA fonts. The wallpaper and preview use the
# desktop's own tools, found at run time; Wayland sessions run natively with qt6-wayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-mincho, xdg-utils, qt6-wayland")
# The same sources give the same .deb: CPack stamps the archive and its members with
# SOURCE_DATE_EPOCH, which, when the caller has not set it, is the newest changelog entry's
# date (as Debian's own tools take it), not the time of the build.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog MORVI_CHANGELOG_TRAILER
     REGEX "^ -- .*>  " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" MORVI_CHANGELOG_DATE "${MORVI_CHANGELOG_TRAILER}")
execute_process(COMMAND date -u -d "${MORVI_CHANGELOG_DATE}" +%s
                OUTPUT_VARIABLE MORVI_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed)
if(failed OR NOT MORVI_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no date in the newest entry of packaging/changelog: ${MORVI_CHANGELOG_TRAILER}")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/MorviCPackOptions.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
     "  set(ENV{SOURCE_DATE_EPOCH} ${MORVI_SOURCE_DATE_EPOCH})\n"
     "endif()\n")
include(CPack)
