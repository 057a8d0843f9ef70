# The console's character sets, converted at build time from the system's console fonts
# (Debian package console-setup-linux) into generated/font_data.cpp by the psf_to_source tool.

set(ZEPT_FONT_8X8 "/usr/share/consolefonts/Lat15-VGA8.psf.gz"
    CACHE FILEPATH "Console font (PSF, 8x8) for text on the graphics display")
set(ZEPT_FONT_8X16 "/usr/share/consolefonts/Lat15-VGA16.psf.gz"
    CACHE FILEPATH "Console font (PSF, 8x16) for the text mode")

foreach(font_file IN ITEMS "${ZEPT_FONT_8X8}" "${ZEPT_FONT_8X16}")
  if(NOT EXISTS "${font_file}")
    message(FATAL_ERROR
      "Console font ${font_file} not found. It comes with the Debian package "
      "console-setup-linux: install it (sudo apt-get install console-setup-linux, or "
      "tools/install-deps.sh), or point ZEPT_FONT_8X8 / ZEPT_FONT_8X16 at PSF fonts.")
  endif()
endforeach()

add_executable(psf_to_source ${CMAKE_CURRENT_LIST_DIR}/../tools/psf_to_source.cpp)
target_link_libraries(psf_to_source PRIVATE ZLIB::ZLIB)

set(ZEPT_FONT_SOURCE "${CMAKE_BINARY_DIR}/generated/font_data.cpp")
add_custom_command(
  OUTPUT "${ZEPT_FONT_SOURCE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
  COMMAND psf_to_source "${ZEPT_FONT_SOURCE}" "${ZEPT_FONT_8X8}" "${ZEPT_FONT_8X16}"
  DEPENDS psf_to_source "${ZEPT_FONT_8X8}" "${ZEPT_FONT_8X16}"
  COMMENT "Converting the console fonts"
  VERBATIM)

add_library(zept_font STATIC "${ZEPT_FONT_SOURCE}")
target_include_directories(zept_font PUBLIC "${CMAKE_CURRENT_LIST_DIR}/../src")

# The font suite also runs the converter on small files of its own; it is added later
# (tests/), so hand it the tool's and fonts' paths once the whole tree is read.
function(zept_font_test_paths)
  if(TARGET font_test)
    target_compile_definitions(font_test PRIVATE
      ZEPT_PSF_TO_SOURCE="$<TARGET_FILE:psf_to_source>"
      ZEPT_FONT_8X8_FILE="${ZEPT_FONT_8X8}"
      ZEPT_FONT_8X16_FILE="${ZEPT_FONT_8X16}")
    target_link_libraries(font_test PRIVATE ZLIB::ZLIB)
    add_dependencies(font_test psf_to_source)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL zept_font_test_paths)
