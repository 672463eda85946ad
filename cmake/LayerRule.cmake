# The include rule between the layers, checked by cmake/check_layers.cmake
# before anything of console/ or clock/ compiles, in every build, and again
# whenever a file of console/ changes: a violation fails the build with the
# file and line that break the rule. ZENDRIVO_PURE_PLATFORM_FILES are the
# platforms' units that must stay as pure as the core.

file(GLOB_RECURSE zendrivo_layer_files CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/console/*.h ${CMAKE_CURRENT_SOURCE_DIR}/console/*.cc)
list(JOIN ZENDRIVO_PURE_PLATFORM_FILES "," zendrivo_pure_files)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/layer_rule.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
          -DPURE_FILES=${zendrivo_pure_files} -DSTAMP=${CMAKE_BINARY_DIR}/layer_rule.stamp
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/check_layers.cmake
  DEPENDS ${zendrivo_layer_files} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking the layer rule"
  VERBATIM
)
add_custom_target(layer_rule ALL DEPENDS ${CMAKE_BINARY_DIR}/layer_rule.stamp)
foreach(library zendrivo_console zendrivo_clock zendrivo_windows_translations)
  add_dependencies(${library} layer_rule)
endforeach()

if(BUILD_TESTING)
  add_test(NAME layer_rule
    COMMAND ${CMAKE_COMMAND} -DCHECK=${CMAKE_CURRENT_SOURCE_DIR}/cmake/check_layers.cmake
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/layer_rule_cases
            -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/layers/layer_rule_test.cmake
  )
endif()
