# Installed layout: executables in bin/, data in share/morvi/, the desktop entry and icons
# where desktops look for them. The program finds share/morvi from its own folder.
include(GNUInstallDirs)

foreach(exe morvi morvi-cli)
  if(TARGET ${exe})
    install(TARGETS ${exe} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${MORVI_DATA_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/morvi)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/morvi.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/morvi.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/morvi-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME morvi.png)
endforeach()

set(CPACK_PACKAGE_NAME morvi)
set(CPACK_PACKAGE_VENDOR "Morvi developers")
set(CPACK_PACKAGE_CONTACT "Morvi developers <morvi@example.jp>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Calendar pictures and wallpapers with Japanese holidays")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The calendar's digits are measured in the IPA fonts; the wallpaper and preview use the
# desktop's own tools, found at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-mincho, xdg-utils")
include(CPack)
