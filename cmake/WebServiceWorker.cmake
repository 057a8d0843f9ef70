# cmake -DSITE=DIR -DTEMPLATE=FILE -P WebServiceWorker.cmake: writes DIR/service_worker.js from
# the template, with @ZEPT_SITE_FILES@ the site's files (as a JavaScript array) and
# @ZEPT_SITE_VERSION@ a hash of their names and contents, so that any change to the site makes
# a new service worker, which the browser then installs in place of the old one; and its
# gzip-compressed copy beside it, as the site's other files have.
file(GLOB_RECURSE files RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM files service_worker.js)
# The compressed copies are the same files as the server sends them: not files of their own.
list(FILTER files EXCLUDE REGEX "\\.gz$")
list(SORT files)
set(digest "")
set(listed "")
foreach(name IN LISTS files)
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND digest "${name} ${hash}\n")
  string(APPEND listed "  '${name}',\n")
endforeach()
string(SHA256 ZEPT_SITE_VERSION "${digest}")
string(SUBSTRING "${ZEPT_SITE_VERSION}" 0 16 ZEPT_SITE_VERSION)
set(ZEPT_SITE_FILES "[\n  './',\n${listed}]")
configure_file("${TEMPLATE}" "${SITE}/service_worker.js" @ONLY)
if("${SITE}/service_worker.js" IS_NEWER_THAN "${SITE}/service_worker.js.gz")
  execute_process(COMMAND gzip -9 -n -k -f "${SITE}/service_worker.js" COMMAND_ERROR_IS_FATAL ANY)
endif()
