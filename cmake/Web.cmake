# The browser build: `make web` configures this directory with emscripten's toolchain and builds
# a static site into ${CMAKE_BINARY_DIR}/site: the project's own page (src/host/web/page/), the
# program as zept.js and zept.wasm, and the synthesiser for the page's synthesis worker as
# zept_synth.js and zept_synth.wasm. Any static web server serves it; it needs no special headers
# (the program runs on the page's one thread; its blocking steps yield to the browser through an
# import the page makes suspending, WebAssembly's JavaScript Promise Integration).

set(ZEPT_SITE_DIR "${CMAKE_BINARY_DIR}/site")

file(GLOB ZEPT_WEB_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/host/web/*.cpp")
list(REMOVE_ITEM ZEPT_WEB_SOURCES "${PROJECT_SOURCE_DIR}/src/host/web/key_mapping.cpp"
     "${PROJECT_SOURCE_DIR}/src/host/web/synth_worker.cpp")
add_executable(zept_web ${ZEPT_WEB_SOURCES})
target_link_libraries(zept_web PRIVATE zept_game zept_web_keys zept_host)
set_target_properties(zept_web PROPERTIES OUTPUT_NAME zept SUFFIX ".js"
                                          RUNTIME_OUTPUT_DIRECTORY "${ZEPT_SITE_DIR}")
# The synthesiser as a module of its own, for the page's synthesis worker (synth_worker.js):
# a timedemo's sound hash is made beside the program, as the native program makes it on a
# thread of its own.
add_executable(zept_synth "${PROJECT_SOURCE_DIR}/src/host/web/synth_worker.cpp"
                          "${PROJECT_SOURCE_DIR}/src/host/synth.cpp")
target_include_directories(zept_synth PRIVATE "${ZEPT_host_INCLUDE_ROOT}" "${ZEPT_console_INCLUDE_ROOT}")
set_target_properties(zept_synth PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${ZEPT_SITE_DIR}")
target_link_options(zept_synth PRIVATE
  "-sENVIRONMENT=worker"
  "-sMODULARIZE=1" "-sEXPORT_NAME=createZeptSynth"
  "-sEXPORTED_FUNCTIONS=_zept_synth_start,_zept_synth_buffer,_zept_synth_run,_zept_synth_hash_high,_zept_synth_hash_low"
  "-sALLOW_MEMORY_GROWTH=1"
  "--no-entry")
add_dependencies(zept_web zept_synth)

set(ZEPT_WEB_EXPORTS _malloc _free _zept_run _zept_key_code _zept_key _zept_focus_lost _zept_steady_frames _zept_picture
    _zept_pad_control _zept_pad_key _zept_page_waits _zept_machine_seconds
    _zept_compact_recording)
list(JOIN ZEPT_WEB_EXPORTS "," ZEPT_WEB_EXPORT_LIST)
target_link_options(zept_web PRIVATE
  "-sENVIRONMENT=web"
  "-sMODULARIZE=1" "-sEXPORT_NAME=createZept"
  "-sINVOKE_RUN=0"
  "-sEXPORTED_FUNCTIONS=${ZEPT_WEB_EXPORT_LIST}"
  "-sEXPORTED_RUNTIME_METHODS=FS,stringToUTF8,UTF8ToString"
  # The page finds the sleep import and the run export by their own names: linking emscripten's
  # exports library keeps the program's import and export names unminified.
  "-lexports.js"
  "--js-library=${PROJECT_SOURCE_DIR}/src/host/web/library_page.js"
  "-sALLOW_MEMORY_GROWTH=1"
  "--no-entry")

# The address check runs under Node.js.
target_link_options(zept_where_check PRIVATE "-sENVIRONMENT=node")

# Debian's emcc finds the modules of its JavaScript optimiser (run at the link) only through
# NODE_PATH.
if(EXISTS /usr/share/nodejs AND NOT DEFINED ENV{NODE_PATH})
  set_target_properties(zept_web zept_synth zept_where_check PROPERTIES
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endif()

set_property(TARGET zept_web APPEND PROPERTY LINK_DEPENDS
             "${PROJECT_SOURCE_DIR}/src/host/web/library_page.js")

# The page's own files, copied beside the program.
file(GLOB ZEPT_PAGE_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/host/web/page/*")
set(ZEPT_PAGE_COPIES "")
foreach(page_file ${ZEPT_PAGE_FILES})
  get_filename_component(name "${page_file}" NAME)
  add_custom_command(OUTPUT "${ZEPT_SITE_DIR}/${name}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${page_file}" "${ZEPT_SITE_DIR}/${name}"
    DEPENDS "${page_file}" VERBATIM)
  list(APPEND ZEPT_PAGE_COPIES "${ZEPT_SITE_DIR}/${name}")
endforeach()
add_custom_target(zept_page ALL DEPENDS ${ZEPT_PAGE_COPIES})
include("${CMAKE_CURRENT_LIST_DIR}/WebApp.cmake")
