# The browser build: `make web` configures this directory with emscripten's toolchain and builds
# a static site into ${CMAKE_BINARY_DIR}/site: the project's own page (src/host/web/page/), the
# program as zept.js and zept.wasm, and the synthesiser for the page's synthesis worker as
# zept_synth.js and zept_synth.wasm. Any static web server serves it; it needs no special headers
# (the program runs on the page's one thread; its blocking steps yield to the browser through an
# import the page makes suspending, WebAssembly's JavaScript Promise Integration).

set(ZEPT_SITE_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the browser build puts the site")

# Every file of the site has its gzip-compressed copy beside it, NAME.gz, for a static server
# to send where the browser accepts it (make serve-web does).
function(zept_site_gzip target)
  set(files "")
  foreach(name ${ARGN})
    list(APPEND files "${ZEPT_SITE_DIR}/${name}")
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD COMMAND gzip -9 -n -k -f ${files} VERBATIM)
endfunction()

file(GLOB ZEPT_WEB_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/host/web/*.cpp")
list(REMOVE_ITEM ZEPT_WEB_SOURCES "${PROJECT_SOURCE_DIR}/src/host/web/key_mapping.cpp"
     "${PROJECT_SOURCE_DIR}/src/host/web/synth_worker.cpp")
# The program, twice: zept.js where the browser has JavaScript Promise Integration (the page
# makes the sleep import suspending and the run's export promising, and the program's stack
# waits as it is), and zept-asyncify.js elsewhere, whose blocking steps unwind the program's
# stack into a buffer and wind it up again (Asyncify). The page loads one of the two. The
# second is built from a configuration of its own (ZEPT_WEB_ASYNCIFY, in the folder asyncify/),
# as its exceptions are compiled differently.
set(ZEPT_WEB_EXPORTS _malloc _free _zept_run _zept_key_code _zept_key _zept_focus_lost _zept_steady_frames _zept_picture
    _zept_pad_control _zept_pad_key _zept_page_waits _zept_machine_seconds
    _zept_compact_recording)
list(JOIN ZEPT_WEB_EXPORTS "," ZEPT_WEB_EXPORT_LIST)
set(ZEPT_WEB_LINK_OPTIONS
  "-sENVIRONMENT=web"
  "-sMODULARIZE=1" "-sEXPORT_NAME=createZept"
  "-sINVOKE_RUN=0"
  "-sEXPORTED_FUNCTIONS=${ZEPT_WEB_EXPORT_LIST}"
  "--js-library=${PROJECT_SOURCE_DIR}/src/host/web/library_page.js"
  "-sALLOW_MEMORY_GROWTH=1"
  "--no-entry")
if(ZEPT_WEB_ASYNCIFY)
  set(ZEPT_WEB_PROGRAM zept_web_asyncify)
  add_executable(zept_web_asyncify ${ZEPT_WEB_SOURCES})
  set_target_properties(zept_web_asyncify PROPERTIES OUTPUT_NAME zept-asyncify)
  # Asyncify instruments every function that may be on the stack at a sleep: with exceptions
  # through JavaScript, every one that calls something that may throw. Nearly all of the game and
  # the console are (any charge of machine time may reach the host's pace); these are not, and
  # are left as they are: the standard library's strings and streams, its locales and their
  # facets (number, time and money formats, character classes), its standard streams' buffers
  # and its file system paths, none of which calls back into the program; and what the host
  # core does before a run or to report one (options, the plan, parsing, formatting).
  set(ZEPT_ASYNCIFY_REMOVE "std::__2::basic_*" "operator new*" "__fwritex" "__overflow" "fclose"
      "std::__2::locale*" "void std::__2::locale*" "std::__2::ios_base*" "std::__2::ctype*"
      "std::__2::codecvt*" "std::__2::numpunct*" "std::__2::moneypunct*" "std::__2::messages*"
      "std::__2::num_get*" "std::__2::num_put*" "std::__2::__num_get*" "std::__2::__num_put*"
      "*std::__2::__num_get_float*" "std::__2::time_get*" "std::__2::time_put*"
      "std::__2::money_get*" "std::__2::money_put*" "std::__2::__money_get*" "std::__2::__money_put*"
      "std::__2::istreambuf_iterator*" "std::__2::ostreambuf_iterator*" "std::__2::__stdinbuf*"
      "std::__2::__stdoutbuf*" "std::__2::__fs::filesystem*" "void std::__2::__fs::filesystem*"
      "__wasm_call_ctors" "zept::host::parse*" "zept::host::planRun*" "zept::host::format*"
      "zept::host::quoted*" "zept::host::readInputFile*" "zept::host::clashingFiles*"
      "zept::host::textDump*" "zept::host::renderPicture*" "zept::host::shotFormatOf*"
      "zept::host::Options*" "zept::host::Replayer::describe*")
  list(JOIN ZEPT_ASYNCIFY_REMOVE "\n" remove_lines)
  # Written only when it changes, and a change links the program again.
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/asyncify_remove.txt" CONTENT "${remove_lines}\n" @ONLY)
  set_property(TARGET zept_web_asyncify APPEND PROPERTY LINK_DEPENDS "${CMAKE_BINARY_DIR}/asyncify_remove.txt")
  target_link_options(zept_web_asyncify PRIVATE ${ZEPT_WEB_LINK_OPTIONS}
    "-sEXPORTED_RUNTIME_METHODS=FS,stringToUTF8,UTF8ToString,ccall"
    # The locals of every frame on the stack at a sleep are kept in a buffer of this size (the
    # default is 4 KiB), with room to spare for the deepest waits, inside a key trap's handler.
    "-sASYNCIFY=1" "-sASYNCIFY_IMPORTS=[zept_page_sleep,zept_synth_finish]" "-sASYNCIFY_STACK_SIZE=65536"
    "-sASYNCIFY_REMOVE=@${CMAKE_BINARY_DIR}/asyncify_remove.txt")
else()
  set(ZEPT_WEB_PROGRAM zept_web)
  add_executable(zept_web ${ZEPT_WEB_SOURCES})
  set_target_properties(zept_web PROPERTIES OUTPUT_NAME zept)
  target_link_options(zept_web PRIVATE ${ZEPT_WEB_LINK_OPTIONS}
    "-sEXPORTED_RUNTIME_METHODS=FS,stringToUTF8,UTF8ToString"
    # The page finds the sleep import and the run export by their own names: linking
    # emscripten's exports library keeps the program's import and export names unminified.
    "-lexports.js")
  include(ExternalProject)
  ExternalProject_Add(zept_web_asyncify
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/asyncify"
    CMAKE_ARGS "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}" "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
               "-DZEPT_WERROR=${ZEPT_WERROR}" "-DZEPT_WEB_ASYNCIFY=ON" "-DZEPT_SITE_DIR=${ZEPT_SITE_DIR}"
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  add_dependencies(zept_web zept_web_asyncify)
endif()
target_link_libraries(${ZEPT_WEB_PROGRAM} PRIVATE zept_game zept_web_keys zept_host)
set_target_properties(${ZEPT_WEB_PROGRAM} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${ZEPT_SITE_DIR}")
set_property(TARGET ${ZEPT_WEB_PROGRAM} APPEND PROPERTY LINK_DEPENDS
             "${PROJECT_SOURCE_DIR}/src/host/web/library_page.js")

# Debian's emcc finds the modules of its JavaScript optimiser (run at the link) only through
# NODE_PATH.
set(ZEPT_EMCC_LAUNCHER "")
if(EXISTS /usr/share/nodejs AND NOT DEFINED ENV{NODE_PATH})
  set(ZEPT_EMCC_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endif()
set_target_properties(${ZEPT_WEB_PROGRAM} PROPERTIES CXX_LINKER_LAUNCHER "${ZEPT_EMCC_LAUNCHER}")
get_target_property(program_name ${ZEPT_WEB_PROGRAM} OUTPUT_NAME)
zept_site_gzip(${ZEPT_WEB_PROGRAM} ${program_name}.js ${program_name}.wasm)
if(ZEPT_WEB_ASYNCIFY)
  return()
endif()

# The synthesiser as a module of its own, for the page's synthesis worker (synth_worker.js):
# a timedemo's sound hash is made beside the program, as the native program makes it on a
# thread of its own.
add_executable(zept_synth "${PROJECT_SOURCE_DIR}/src/host/web/synth_worker.cpp"
                          "${PROJECT_SOURCE_DIR}/src/host/sound/synth.cpp")
target_include_directories(zept_synth PRIVATE "${ZEPT_host_INCLUDE_ROOT}" "${ZEPT_console_INCLUDE_ROOT}")
set_target_properties(zept_synth PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${ZEPT_SITE_DIR}")
target_link_options(zept_synth PRIVATE
  "-sENVIRONMENT=worker"
  "-sMODULARIZE=1" "-sEXPORT_NAME=createZeptSynth"
  "-sEXPORTED_FUNCTIONS=_zept_synth_start,_zept_synth_buffer,_zept_synth_run,_zept_synth_hash_high,_zept_synth_hash_low"
  "-sALLOW_MEMORY_GROWTH=1"
  "--no-entry")

add_dependencies(zept_web zept_synth)
zept_site_gzip(zept_synth zept_synth.js zept_synth.wasm)
set_target_properties(zept_synth zept_where_check PROPERTIES CXX_LINKER_LAUNCHER "${ZEPT_EMCC_LAUNCHER}")

# The address check runs under Node.js.
target_link_options(zept_where_check PRIVATE "-sENVIRONMENT=node")

# The page's own files, copied beside the program.
file(GLOB ZEPT_PAGE_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/host/web/page/*")
set(ZEPT_PAGE_COPIES "")
foreach(page_file ${ZEPT_PAGE_FILES})
  get_filename_component(name "${page_file}" NAME)
  add_custom_command(OUTPUT "${ZEPT_SITE_DIR}/${name}" "${ZEPT_SITE_DIR}/${name}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${page_file}" "${ZEPT_SITE_DIR}/${name}"
    COMMAND gzip -9 -n -k -f "${ZEPT_SITE_DIR}/${name}"
    DEPENDS "${page_file}" VERBATIM)
  list(APPEND ZEPT_PAGE_COPIES "${ZEPT_SITE_DIR}/${name}")
endforeach()
add_custom_target(zept_page ALL DEPENDS ${ZEPT_PAGE_COPIES})
include("${CMAKE_CURRENT_LIST_DIR}/WebApp.cmake")
