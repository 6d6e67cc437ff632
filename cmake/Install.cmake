# cmake --install: the programs side by side in PREFIX/bin (Belvane and harlune
# start kestova from the folder they run from), and the desktop files, MIME types
# and icons under PREFIX/share. cpack builds the same as one Debian package.

include(GNUInstallDirs)

# Files made at install time (desktop files, the package's changelog) are staged in the build
# folder, in a folder of their own for each destination, so that installs never share one.
install(CODE "
  string(MD5 suite_install_key \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(suite_install_staging \"${PROJECT_BINARY_DIR}/install-staging/\${suite_install_key}\")
  file(MAKE_DIRECTORY \"\${suite_install_staging}\")")

foreach(program belvane belvane-cli kestova kestova-cli kestova-devsim harlune harlune-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(SUITE_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/desktop)
set(suite_windowed_programs)
foreach(program belvane kestova harlune)
  if(TARGET ${program})
    list(APPEND suite_windowed_programs ${program})
    install(CODE "
      set(suite_desktop_source \"${SUITE_DESKTOP_DIR}/${program}.desktop\")
      set(suite_desktop_program \"${program}\")
      set(suite_bindir \"${CMAKE_INSTALL_BINDIR}\")
      set(suite_datadir \"${CMAKE_INSTALL_DATADIR}\")
      include(\"${PROJECT_SOURCE_DIR}/cmake/InstallDesktopFile.cmake\")")
    install(FILES ${SUITE_DESKTOP_DIR}/icons/${program}.svg
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 16 32 48 64 128 256)
      install(FILES ${SUITE_DESKTOP_DIR}/icons/${size}x${size}/${program}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
  endif()
endforeach()

if(suite_windowed_programs)
  install(FILES ${SUITE_DESKTOP_DIR}/belvane-suite.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  # Refresh the caches the desktop reads, as a package's scripts would; skipped
  # when staging into DESTDIR or when the tools are missing.
  # Not return(): that would end the whole install script and skip what follows.
  install(CODE [[
    find_program(update_mime update-mime-database)
    find_program(update_desktop update-desktop-database)
    find_program(update_icons gtk-update-icon-cache)
    set(share "${CMAKE_INSTALL_PREFIX}/share")
    if("$ENV{DESTDIR}" STREQUAL "")
      if(update_mime)
        execute_process(COMMAND ${update_mime} "${share}/mime")
      endif()
      if(update_desktop)
        execute_process(COMMAND ${update_desktop} -q "${share}/applications")
      endif()
      if(update_icons)
        execute_process(COMMAND ${update_icons} -q -t -f "${share}/icons/hicolor")
      endif()
    endif()
  ]])
endif()

# The Debian package of the three programs: cpack --config build/CPackConfig.cmake. Its
# dependencies are worked out from the binaries by dpkg-shlibdeps; the desktop, MIME and icon
# caches are refreshed by the triggers of the packages that own them.
install(FILES ${PROJECT_SOURCE_DIR}/desktop/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/belvane-suite)
# belvane-cli is linked statically on purpose: it starts faster, and scripts run it once per compile.
install(FILES ${PROJECT_SOURCE_DIR}/desktop/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME belvane-suite)
install(CODE "
  set(changelog \"\${suite_install_staging}/changelog.Debian\")
  file(COPY_FILE \"${PROJECT_SOURCE_DIR}/desktop/changelog.Debian\" \"\${changelog}\")
  find_program(gzip gzip REQUIRED)
  execute_process(COMMAND \"\${gzip}\" -9nf \"\${changelog}\" COMMAND_ERROR_IS_FATAL ANY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/belvane-suite\" TYPE FILE
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES \"\${changelog}.gz\")")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME belvane-suite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Belvane suite maintainers <maintainers@users.noreply.c-seed-45282b87.example>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "device profile editor, serial programmer and sound packer")
set(CPACK_PACKAGE_DESCRIPTION "Three programs for a family of devices that share one serial line.
Belvane edits device profiles in their settings forms or as code and compiles
them; kestova finds the devices on the line and programs a compiled profile or
a sound container into one of them; harlune checks WAV files and packs them
into a sound container. Command-line forms of all three are included.")
include(CPack)

install(CODE [[file(REMOVE_RECURSE "${suite_install_staging}")]])
