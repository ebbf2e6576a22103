# Install every deliverable with one export set, so that an application can
# find_package(zal_stack) after `cmake --install`: the libraries as zal::<name>,
# the headers, the interface generator with zal_generate_interfaces, and the
# definition files of every installed interface package under
# share/<package>/, so that an application's own types can embed them.
include(CMakePackageConfigHelpers)
get_property(zal_targets GLOBAL PROPERTY ZAL_INSTALL_TARGETS)
if(zal_targets)
  install(TARGETS ${zal_targets} EXPORT zal_stackTargets
    ARCHIVE DESTINATION lib LIBRARY DESTINATION lib RUNTIME DESTINATION bin
    INCLUDES DESTINATION include)
  install(EXPORT zal_stackTargets NAMESPACE zal:: DESTINATION lib/cmake/zal_stack)

  set(ZAL_GENERATOR_INSTALL_DIR share/zal_stack/interface_generator)
  install(FILES
      ${PROJECT_SOURCE_DIR}/tools/interface_generator/generate.py
      ${PROJECT_SOURCE_DIR}/tools/interface_generator/ZalInterfaces.cmake
    DESTINATION ${ZAL_GENERATOR_INSTALL_DIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/interface_generator/zalidl_gen
    DESTINATION ${ZAL_GENERATOR_INSTALL_DIR} FILES_MATCHING PATTERN "*.py")

  # The test agent, so that an application built against the install has an
  # agent to talk to.
  install(TARGETS daxwire_agent RUNTIME DESTINATION bin)

  # One declaration per installed interface package, with the packages it
  # depends on, so that an application's DEPENDS brings them along.
  get_property(zal_installed_packages GLOBAL PROPERTY ZAL_INSTALLED_INTERFACE_PACKAGES)
  set(ZAL_INSTALLED_INTERFACE_DECLARATIONS "")
  foreach(zal_package IN LISTS zal_installed_packages)
    get_property(zal_depends GLOBAL PROPERTY ZAL_INTERFACE_DEPENDS_${zal_package})
    string(APPEND ZAL_INSTALLED_INTERFACE_DECLARATIONS
      "zal_declare_interface_package(${zal_package} \"\${PACKAGE_PREFIX_DIR}/share/${zal_package}\"")
    if(zal_depends)
      list(JOIN zal_depends " " zal_depends)
      string(APPEND ZAL_INSTALLED_INTERFACE_DECLARATIONS "\n  DEPENDS ${zal_depends}")
    endif()
    string(APPEND ZAL_INSTALLED_INTERFACE_DECLARATIONS ")\n")
  endforeach()
  configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zal_stackConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/zal_stackConfig.cmake INSTALL_DESTINATION lib/cmake/zal_stack
    PATH_VARS ZAL_GENERATOR_INSTALL_DIR)
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zal_stackConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zal_stackConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/zal_stackConfigVersion.cmake DESTINATION lib/cmake/zal_stack)
endif()

# An application outside the tree, built against an install of this build and
# run against the installed agent. It compiles with this build's compilers,
# flags (a -m32 build installs 32-bit archives and a package that only a
# 32-bit project accepts) and sanitizers (the installed archives need them)
# and, under ZAL_WERROR, with warnings fatal for the installed headers and its
# generated units too. The build's prefix path comes after the install prefix.
if(ZAL_BUILD_TESTS)
  set(zal_app_flags "")
  if(ZAL_WERROR)
    string(APPEND zal_app_flags " -Wall -Wextra -Wpedantic -Werror")
  endif()
  if(ZAL_SANITIZE)
    string(APPEND zal_app_flags " -fsanitize=address,undefined -fno-sanitize-recover=all")
  endif()
  # One argument even when the path lists several prefixes.
  string(REPLACE ";" "$<SEMICOLON>" zal_prefix_path "${CMAKE_PREFIX_PATH}")
  add_test(NAME installed_app
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_install.sh ${PROJECT_BINARY_DIR}
      ${PROJECT_BINARY_DIR}/installed_app_check --
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
      "-DCMAKE_C_FLAGS=${CMAKE_C_FLAGS}${zal_app_flags}"
      "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}${zal_app_flags}"
      "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}${zal_app_flags}"
      "-DCMAKE_PREFIX_PATH=${zal_prefix_path}")
  set_tests_properties(installed_app PROPERTIES TIMEOUT 300)
  # Ctrl-C with the agent gone ends the programs within 2 s, which is what
  # the script checks when run by hand (a few hundred ms on an idle machine,
  # sanitizers or not). A sanitizer build run beside the rest of the suite at
  # -j16, every step slower there, has been seen within about half a second
  # of that bound, so the suite allows it 5 s: still far below the 10 s and
  # more of a program that waits out its time-outs, the fault the check is
  # for.
  if(ZAL_SANITIZE)
    set_tests_properties(installed_app PROPERTIES ENVIRONMENT ZAL_CHECK_STOP_WITHIN_MS=5000)
  endif()
endif()
