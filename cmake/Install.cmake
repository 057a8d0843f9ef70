# Installing zept as a desktop program: the binary, a launcher, the icon in the hicolor theme,
# AppStream metainfo and the manual page, laid out by GNUInstallDirs under the prefix (cmake
# --install honours DESTDIR). Every rule is in the component "zept", so a check can install
# into a scratch tree with --component zept without touching install_manifest.txt, which the
# `uninstall` target reads to remove what the last install put in place.

include(GNUInstallDirs)

set(ZEPT_APP_ID "io.github.zept.zept")

# The icon: PNGs in the usual sizes and an SVG, drawn by tools/make_icon.cpp.
set(ZEPT_ICON_SIZES 16 24 32 48 64 128 256)
set(ZEPT_ICON_DIR "${CMAKE_BINARY_DIR}/icons/hicolor")
set(ZEPT_ICON_FILES "${ZEPT_ICON_DIR}/scalable/apps/zept.svg")
foreach(size IN LISTS ZEPT_ICON_SIZES)
  list(APPEND ZEPT_ICON_FILES "${ZEPT_ICON_DIR}/${size}x${size}/apps/zept.png")
endforeach()

add_executable(make_icon "${CMAKE_CURRENT_LIST_DIR}/../tools/make_icon.cpp")
target_link_libraries(make_icon PRIVATE PNG::PNG)
add_custom_command(
  OUTPUT ${ZEPT_ICON_FILES}
  COMMAND make_icon "${ZEPT_ICON_DIR}"
  DEPENDS make_icon
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(zept_icons ALL DEPENDS ${ZEPT_ICON_FILES})

# The texts that carry the version.
set(ZEPT_DATA_DIR "${CMAKE_CURRENT_LIST_DIR}/../data")
configure_file("${ZEPT_DATA_DIR}/${ZEPT_APP_ID}.metainfo.xml.in"
               "${CMAKE_BINARY_DIR}/data/${ZEPT_APP_ID}.metainfo.xml" @ONLY)
configure_file("${ZEPT_DATA_DIR}/zept.6.in" "${CMAKE_BINARY_DIR}/data/zept.6.template" @ONLY)

# The manual page's option list and the bash completion come from the option table.
add_executable(option_docs "${CMAKE_CURRENT_LIST_DIR}/../tools/option_docs.cpp")
target_link_libraries(option_docs PRIVATE zept_host)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/data/zept.6"
  COMMAND option_docs man "${CMAKE_BINARY_DIR}/data/zept.6.template"
          "${CMAKE_BINARY_DIR}/data/zept.6"
  DEPENDS option_docs "${CMAKE_BINARY_DIR}/data/zept.6.template"
  COMMENT "Writing the manual page"
  VERBATIM)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/data/zept.bash-completion"
  COMMAND option_docs bash "${CMAKE_BINARY_DIR}/data/zept.bash-completion"
  DEPENDS option_docs
  COMMENT "Writing the bash completion"
  VERBATIM)
add_custom_target(zept_option_docs ALL DEPENDS "${CMAKE_BINARY_DIR}/data/zept.6"
                                               "${CMAKE_BINARY_DIR}/data/zept.bash-completion")

if(TARGET zept)
  install(TARGETS zept RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT zept)
  install(TARGETS zept_video LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/zept" COMPONENT zept)
endif()
install(FILES "${ZEPT_DATA_DIR}/${ZEPT_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT zept)
install(FILES "${CMAKE_BINARY_DIR}/data/${ZEPT_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT zept)
install(FILES "${CMAKE_BINARY_DIR}/data/zept.6"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man6" COMPONENT zept)
install(FILES "${CMAKE_BINARY_DIR}/data/zept.bash-completion"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME zept
        COMPONENT zept)
install(DIRECTORY "${ZEPT_ICON_DIR}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons"
        COMPONENT zept)

# uninstall: removes every file named in a manifest (by default the last install's). The
# manifest holds the paths under the prefix; DESTDIR, when set, goes in front of them as it did
# for the install. Directories are left in place: they may be shared with other programs.
file(WRITE "${CMAKE_BINARY_DIR}/zept_uninstall.cmake" [=[
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "uninstall: no ${MANIFEST}: nothing was installed from this build")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(path IN LISTS installed)
  set(file "$ENV{DESTDIR}${path}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}")
      message(FATAL_ERROR "uninstall: cannot remove ${file}")
    endif()
  endif()
endforeach()
file(REMOVE "${MANIFEST}")
]=])
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" "-DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt"
          -P "${CMAKE_BINARY_DIR}/zept_uninstall.cmake"
  COMMENT "Removing the installed files"
  VERBATIM)
