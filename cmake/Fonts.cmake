# The console's character sets are in the tree: src/console/glyphs/font_data.cpp, with the
# fonts' licence notice beside it (NOTICE). They were converted from two of the system's console
# fonts (Debian package console-setup-linux) by tools/psf_to_source.cpp, which the build needs
# only to make them again: the `fonts` target rewrites the file from the installed fonts, and
# the font suite checks, where the fonts are installed, that it comes out byte for byte the
# same.

set(ZEPT_FONT_8X8 "/usr/share/consolefonts/Lat15-VGA8.psf.gz"
    CACHE FILEPATH "Console font (PSF, 8x8) for text on the graphics display")
set(ZEPT_FONT_8X16 "/usr/share/consolefonts/Lat15-VGA16.psf.gz"
    CACHE FILEPATH "Console font (PSF, 8x16) for the text mode")
# Where the fonts' package states their licence, which NOTICE quotes.
set(ZEPT_FONT_COPYRIGHT "/usr/share/doc/console-setup-linux/copyright")

set(ZEPT_GLYPHS_DIR "${PROJECT_SOURCE_DIR}/src/console/glyphs")
set(ZEPT_GLYPHS_SOURCE "${ZEPT_GLYPHS_DIR}/font_data.cpp")
set(ZEPT_GLYPHS_NOTICE "${ZEPT_GLYPHS_DIR}/NOTICE")

# It finds each code's glyph by the code point the code page gives it, from the table that the
# front ends show the text display with (host/pc_keys).
add_executable(psf_to_source EXCLUDE_FROM_ALL "${PROJECT_SOURCE_DIR}/tools/psf_to_source.cpp"
                                              "${PROJECT_SOURCE_DIR}/src/host/input/pc_keys.cpp")
target_include_directories(psf_to_source PRIVATE "${ZEPT_host_INCLUDE_ROOT}" "${ZEPT_console_INCLUDE_ROOT}")
target_link_libraries(psf_to_source PRIVATE ZLIB::ZLIB)

# `fonts`: converts the installed fonts into the tree's glyph source.
file(WRITE "${CMAKE_BINARY_DIR}/zept_fonts_present.cmake" [=[
foreach(font IN LISTS FONTS)
  if(NOT EXISTS "${font}")
    message(FATAL_ERROR
      "Console font ${font} not found. It comes with the Debian package console-setup-linux "
      "(make fonts installs it on Debian), or point ZEPT_FONT_8X8 / ZEPT_FONT_8X16 at PSF fonts.")
  endif()
endforeach()
]=])
add_custom_target(fonts
  COMMAND "${CMAKE_COMMAND}" "-DFONTS=${ZEPT_FONT_8X8};${ZEPT_FONT_8X16}"
          -P "${CMAKE_BINARY_DIR}/zept_fonts_present.cmake"
  COMMAND psf_to_source --notice "${ZEPT_GLYPHS_NOTICE}" "${ZEPT_GLYPHS_SOURCE}"
          "${ZEPT_FONT_8X8}" "${ZEPT_FONT_8X16}"
  COMMENT "Converting the console fonts into ${ZEPT_GLYPHS_SOURCE}"
  VERBATIM)

# The font suite also runs the converter, on small files of its own and on the installed fonts;
# it is added later (tests/), so hand it the paths once the whole tree is read.
function(zept_font_test_paths)
  if(TARGET font_test)
    target_compile_definitions(font_test PRIVATE
      ZEPT_PSF_TO_SOURCE="$<TARGET_FILE:psf_to_source>"
      ZEPT_FONT_8X8_FILE="${ZEPT_FONT_8X8}"
      ZEPT_FONT_8X16_FILE="${ZEPT_FONT_8X16}"
      ZEPT_FONT_COPYRIGHT_FILE="${ZEPT_FONT_COPYRIGHT}"
      ZEPT_GLYPHS_SOURCE_FILE="${ZEPT_GLYPHS_SOURCE}"
      ZEPT_GLYPHS_NOTICE_FILE="${ZEPT_GLYPHS_NOTICE}")
    target_link_libraries(font_test PRIVATE ZLIB::ZLIB)
    add_dependencies(font_test psf_to_source)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL zept_font_test_paths)
