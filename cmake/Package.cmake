# `deb`: the Debian package, built by Debian's tools (tools/build-deb.sh, with the rules in
# debian/) from a copy of the tree, with the project's version and release date, into
# ZEPT_DEB_DIR as zept_VERSION_ARCH.deb.

set(ZEPT_DEB_DIR "${PROJECT_SOURCE_DIR}/build-deb" CACHE PATH
    "Where the deb target builds the Debian package")
add_custom_target(deb
  COMMAND bash "${PROJECT_SOURCE_DIR}/tools/build-deb.sh" "${PROJECT_SOURCE_DIR}"
          "${ZEPT_DEB_DIR}" "${PROJECT_VERSION}" "${ZEPT_RELEASE_DATE}"
  COMMENT "Building the Debian package in ${ZEPT_DEB_DIR}"
  USES_TERMINAL
  VERBATIM)
