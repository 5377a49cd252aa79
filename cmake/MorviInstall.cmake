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
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB (the default generator here).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvi)
set(CPACK_PACKAGE_VENDOR "Morvi developers")
set(CPACK_PACKAGE_CONTACT "Morvi developers <morvi@example.jp>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Calendar pictures and wallpapers with Japanese holidays")
set(CPACK_PACKAGE_DESCRIPTION
    "Morvi draws a block of month calendars, with Japanese public and substitute holidays,\n"
    "over a picture and writes it as BMP, JPEG or PNG, or makes it the desktop wallpaper.\n"
    "morvi-cli does the same from the command line and can redraw the picture when the\n"
    "month changes, from a daily systemd user timer.")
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
include(CPack)
