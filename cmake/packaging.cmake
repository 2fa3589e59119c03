# The plug-in folder a user installs, and its archive.
#
# `cmake --install` lays out the folder quillbridge/ with the plug-in library
# and res/ beside it (the plug-in loads its descriptions and strings from
# "res" in its own directory). In the Windows builds CPack packs that folder
# into one ZIP archive per build, named after the project's version, the
# bitness and the host API generation, e.g. quillbridge-3.0-win64-current.zip;
# the archive holds the folder itself, ready to drop into the host's plug-ins
# directory. The archive's library is stripped of its symbols (CMAKE_STRIP,
# the toolchain's strip; `cmake --install --strip` does the same), while the
# build tree keeps its own with them for debugging.

# The import library of the DLL is of no use to the host: it is not installed.
install(TARGETS quillbridge
  RUNTIME DESTINATION quillbridge
  LIBRARY DESTINATION quillbridge
  ARCHIVE DESTINATION quillbridge EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/res DESTINATION quillbridge)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QB_PACKAGE_BUILD win64-${QB_HOST_API})
  else()
    set(QB_PACKAGE_BUILD win32-${QB_HOST_API})
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(QB_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${QB_PACKAGE_BUILD})
  set(CPACK_PACKAGE_FILE_NAME ${QB_PACKAGE_FILE_NAME})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES TRUE)
  # No source package: the archives are for users of the plug-in.
  set(CPACK_SOURCE_GENERATOR "")
  include(CPack)
endif()
