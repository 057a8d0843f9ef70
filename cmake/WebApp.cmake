# The site as an installable web app that plays offline (included by Web.cmake): the app
# manifest (copied with the page's files), its icons drawn by tools/make_icon.cpp, built for
# this machine by its own C++ compiler since the tool runs during the build, and the service
# worker that keeps the site, made from src/host/web/service_worker.js.in with the site's
# files and a version key from their contents after every build.

find_program(ZEPT_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZEPT_HOST_CXX)
  message(FATAL_ERROR "make web draws the page's icons with a C++ compiler for this machine: "
    "apt-get install g++ libpng-dev")
endif()
set(ZEPT_HOST_MAKE_ICON "${CMAKE_BINARY_DIR}/host/make_icon")
add_custom_command(OUTPUT "${ZEPT_HOST_MAKE_ICON}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/host"
  COMMAND "${ZEPT_HOST_CXX}" -std=c++20 -O2 -o "${ZEPT_HOST_MAKE_ICON}"
          "${PROJECT_SOURCE_DIR}/tools/make_icon.cpp" -lpng
  DEPENDS "${PROJECT_SOURCE_DIR}/tools/make_icon.cpp"
  COMMENT "Building the icon tool for this machine" VERBATIM)
set(ZEPT_WEB_ICONS "${ZEPT_SITE_DIR}/icons/192x192/apps/zept.png"
                   "${ZEPT_SITE_DIR}/icons/512x512/apps/zept.png")
add_custom_command(OUTPUT ${ZEPT_WEB_ICONS}
  COMMAND "${ZEPT_HOST_MAKE_ICON}" "${ZEPT_SITE_DIR}/icons" 192 512
  DEPENDS "${ZEPT_HOST_MAKE_ICON}"
  COMMENT "Drawing the page's icons" VERBATIM)
add_custom_target(zept_web_icons ALL DEPENDS ${ZEPT_WEB_ICONS})

# Made at every build, after everything else in the site; it is rewritten only when the site
# has changed.
add_custom_target(zept_service_worker ALL
  COMMAND "${CMAKE_COMMAND}" -DSITE=${ZEPT_SITE_DIR}
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/src/host/web/service_worker.js.in
          -P "${PROJECT_SOURCE_DIR}/cmake/WebServiceWorker.cmake"
  COMMENT "Listing the site for its service worker" VERBATIM)
add_dependencies(zept_service_worker zept_web zept_synth zept_page zept_web_icons)
