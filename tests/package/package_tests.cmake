# The archive a user installs (Windows builds): what it holds, and its
# plug-in folder, unpacked, loaded by the stand-in host with both filters and
# their options. A resource missing from the package makes the plug-in fail
# to start there. The contents are checked in every Windows build; loading
# runs the host under wine (skipped where no route runs the 32-bit one,
# tools/wine-env.sh).
if(NOT WIN32)
  return()
endif()

set(package_work ${CMAKE_CURRENT_BINARY_DIR}/package)
file(GLOB_RECURSE package_resources RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/res/*)
list(TRANSFORM package_resources PREPEND quillbridge/)
set(package_files quillbridge/$<TARGET_FILE_NAME:quillbridge> ${package_resources})
string(JOIN "|" package_files ${package_files})

add_test(NAME ${QB_TEST_PREFIX}package.contents
  COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DCONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
    -DWORK=${package_work} -DARCHIVE=${QB_PACKAGE_FILE_NAME}.zip "-DEXPECTED=${package_files}"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/package/check_package.cmake)
set_tests_properties(${QB_TEST_PREFIX}package.contents PROPERTIES
  TIMEOUT 300 FIXTURES_SETUP ${QB_TEST_PREFIX}package)

# The archived plug-in carries no symbols (the build tree's keeps them) and
# still shows the host its entry points.
add_test(NAME ${QB_TEST_PREFIX}package.stripped_plugin
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_plugin_exports.sh --stripped ${CMAKE_OBJDUMP}
    ${package_work}/unpacked/quillbridge/$<TARGET_FILE_NAME:quillbridge> ${QB_PLUGIN_EXPORTS})
set_tests_properties(${QB_TEST_PREFIX}package.stripped_plugin PROPERTIES FIXTURES_REQUIRED ${QB_TEST_PREFIX}package)

qb_add_cli_test(installed_plugin_list STATUS 0
  OUTPUT "loader 1026242 \"Tessavane TVX\" \\(description Ftvx_import\\).*lights.*materials.*uvset0.*uvset1.*bones.*animation.*optimize.*saver 1026243 \"Tessavane TVX\" \\(description Ftvx_export, suffix tvx\\).*lights.*materials.*uvset0.*uvset1.*bones.*animation.*old-format"
  ARGS --plugin ${QB_HOST_PATH_PREFIX}${package_work}/unpacked/quillbridge/$<TARGET_FILE_NAME:quillbridge> list)
set_tests_properties(${QB_TEST_PREFIX}qbhost.installed_plugin_list PROPERTIES FIXTURES_REQUIRED ${QB_TEST_PREFIX}package)
