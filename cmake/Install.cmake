# cmake --install: the programs side by side in PREFIX/bin (Belvane and harlune
# start kestova from the folder they run from), and the desktop files, MIME types
# and icons under PREFIX/share.

include(GNUInstallDirs)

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
    install(FILES ${SUITE_DESKTOP_DIR}/${program}.desktop
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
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
  install(CODE [[
    if(NOT "$ENV{DESTDIR}" STREQUAL "")
      return()
    endif()
    set(share "${CMAKE_INSTALL_PREFIX}/share")
    find_program(update_mime update-mime-database)
    find_program(update_desktop update-desktop-database)
    find_program(update_icons gtk-update-icon-cache)
    if(update_mime)
      execute_process(COMMAND ${update_mime} "${share}/mime")
    endif()
    if(update_desktop)
      execute_process(COMMAND ${update_desktop} -q "${share}/applications")
    endif()
    if(update_icons)
      execute_process(COMMAND ${update_icons} -q -t -f "${share}/icons/hicolor")
    endif()
  ]])
endif()
