# Install every deliverable with one export set, so that an application can
# find_package(zal_stack) after `cmake --install`.
include(CMakePackageConfigHelpers)
get_property(zal_targets GLOBAL PROPERTY ZAL_INSTALL_TARGETS)
if(zal_targets)
  install(TARGETS ${zal_targets} EXPORT zal_stackTargets
    ARCHIVE DESTINATION lib LIBRARY DESTINATION lib RUNTIME DESTINATION bin
    INCLUDES DESTINATION include)
  install(EXPORT zal_stackTargets NAMESPACE zal:: DESTINATION lib/cmake/zal_stack)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/zal_stackConfig.cmake.in
    "@PACKAGE_INIT@\ninclude(\"\${CMAKE_CURRENT_LIST_DIR}/zal_stackTargets.cmake\")\n")
  configure_package_config_file(${CMAKE_CURRENT_BINARY_DIR}/zal_stackConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/zal_stackConfig.cmake INSTALL_DESTINATION lib/cmake/zal_stack)
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zal_stackConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zal_stackConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/zal_stackConfigVersion.cmake DESTINATION lib/cmake/zal_stack)
endif()
