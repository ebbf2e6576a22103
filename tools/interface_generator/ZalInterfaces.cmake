# zal_generate_interfaces(PACKAGE name [DEPENDS package ...] [SOURCE_DIR dir] [NO_INSTALL])
#
# Declares the interface package whose definition files lie in
# ${CMAKE_CURRENT_SOURCE_DIR}/<name>/{msg,srv,action}/ and builds its libraries
# from code generated at build time into ${CMAKE_CURRENT_BINARY_DIR}/<name>/:
#   <name>__zalidl_generator_c           records and their structure functions
#   <name>__zalidl_typesupport_daxwire_c  XRCE CDR type support
#   <name>__zalidl_typesupport_introspection_c  introspection type support
#   <name>__zalidl_typesupport_c         dispatching type support: one handle per
#                                         type that leads to both of the above, and
#                                         per action the record of its five handles
#   <name>__zalidl_test_registry          every record behind untyped pointers, for
#                                         tests and fuzz targets (only when those are built)
# Each links the matching library of every package in DEPENDS and of every
# package those depend on, which must be declared before it or come with the
# installed stack. A package with actions also gets action_msgs,
# unique_identifier_msgs and builtin_interfaces, whose types every action's
# records name (goal ids, stamps, the cancel service and the status message),
# without naming them. A bad definition fails the build with its file and
# line; a type no dependency provides also names the package that would.
# SOURCE_DIR names another directory of definitions than
# ${CMAKE_CURRENT_SOURCE_DIR}/<name>; NO_INSTALL keeps a package out of the
# installation (packages for tests).
#
# The same function serves an application built against an installed stack
# (find_package(zal_stack) includes this file): there the stack's own packages
# are known from the install, and the application's packages are its own to
# install, so the function adds no install rules.

set(ZAL_INTERFACE_GENERATOR_DIR ${CMAKE_CURRENT_LIST_DIR})
# Not required here: an application that generates no package needs no Python.
find_package(Python3 COMPONENTS Interpreter)

# An installed package is filed in the resource index as an empty file named
# after it, share/kiln_index/resource_index/packages/<name>, which kiln_index
# lists.
set(ZAL_RESOURCE_INDEX_MARKER ${CMAKE_BINARY_DIR}/resource_index_marker)
file(CONFIGURE OUTPUT ${ZAL_RESOURCE_INDEX_MARKER} CONTENT "")

function(zal_interface_library name)
  cmake_parse_arguments(ARG "" "INCLUDE_DIR" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} ${ARG_SOURCES})
  add_library(zal::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${ARG_INCLUDE_DIR}>
    $<INSTALL_INTERFACE:include>)
  target_compile_options(${name} PRIVATE ${ZAL_WARNING_FLAGS}
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()

# zal_declare_interface_package(name definition_dir [DEPENDS package ...])
# Makes a package whose libraries already exist (zal::<name>__...) available
# to DEPENDS, with the packages it depends on: the installed stack declares
# each of its packages this way.
function(zal_declare_interface_package pkg definition_dir)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB definitions CONFIGURE_DEPENDS
    ${definition_dir}/msg/*.msg ${definition_dir}/srv/*.srv ${definition_dir}/action/*.action)
  set_property(GLOBAL PROPERTY ZAL_INTERFACE_SOURCE_DIR_${pkg} ${definition_dir})
  set_property(GLOBAL PROPERTY ZAL_INTERFACE_DEFINITIONS_${pkg} ${definitions})
  set_property(GLOBAL PROPERTY ZAL_INTERFACE_DEPENDS_${pkg} ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY ZAL_INTERFACE_PACKAGES ${pkg})
endfunction()

# The packages that interface package `pkg` needs, into `out`: `requested`
# (its DEPENDS and the packages its actions name) and, through them, every
# package those depend on, each once. A package that is not declared stops
# the configure step with the way it was asked for.
function(zal_interface_dependencies out pkg requested)
  set(closure)
  set(queue)
  foreach(dep IN LISTS requested)
    list(APPEND queue "${dep}:")
  endforeach()
  while(queue)
    list(POP_FRONT queue entry)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 dep)
    list(LENGTH entry fields)
    set(through)
    if(fields GREATER 1)
      list(GET entry 1 through)
    endif()
    if(dep IN_LIST closure OR dep STREQUAL pkg)
      continue()
    endif()
    get_property(dep_dir GLOBAL PROPERTY ZAL_INTERFACE_SOURCE_DIR_${dep})
    if(NOT dep_dir)
      set(how "")
      if(through)
        set(how " (through ${through})")
      endif()
      message(FATAL_ERROR
        "interface package ${pkg} depends on ${dep}${how}, which is neither declared before it nor installed with the stack")
    endif()
    list(APPEND closure ${dep})
    get_property(dep_depends GLOBAL PROPERTY ZAL_INTERFACE_DEPENDS_${dep})
    foreach(next IN LISTS dep_depends)
      list(APPEND queue "${next}:${dep}")
    endforeach()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

function(zal_generate_interfaces)
  cmake_parse_arguments(ARG "NO_INSTALL" "PACKAGE;SOURCE_DIR" "DEPENDS" ${ARGN})
  if(NOT Python3_Interpreter_FOUND)
    message(FATAL_ERROR "interface package ${ARG_PACKAGE}: generating its code needs Python 3")
  endif()
  set(pkg ${ARG_PACKAGE})
  set(source_dir ${CMAKE_CURRENT_SOURCE_DIR}/${pkg})
  if(ARG_SOURCE_DIR)
    get_filename_component(source_dir ${ARG_SOURCE_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${pkg})

  file(GLOB definitions CONFIGURE_DEPENDS
    ${source_dir}/msg/*.msg ${source_dir}/srv/*.srv ${source_dir}/action/*.action)
  if(NOT definitions)
    message(FATAL_ERROR "interface package ${pkg}: no definition files in ${source_dir}")
  endif()
  file(GLOB generator_files CONFIGURE_DEPENDS
    ${ZAL_INTERFACE_GENERATOR_DIR}/generate.py ${ZAL_INTERFACE_GENERATOR_DIR}/zalidl_gen/*.py)

  # Every action's records name a goal id, a stamp, the cancel service and the
  # status message: a package with actions needs their packages whether or
  # not it names them.
  set(requested ${ARG_DEPENDS})
  set(actions ${definitions})
  list(FILTER actions INCLUDE REGEX "\\.action$")
  if(actions)
    list(APPEND requested action_msgs unique_identifier_msgs builtin_interfaces)
  endif()
  zal_interface_dependencies(dependencies ${pkg} "${requested}")

  set(dependency_args)
  set(dependency_files)
  set(generator_links)
  set(daxwire_links)
  set(introspection_links)
  set(dispatch_links)
  set(registry_links)
  foreach(dep IN LISTS dependencies)
    get_property(dep_dir GLOBAL PROPERTY ZAL_INTERFACE_SOURCE_DIR_${dep})
    get_property(dep_definitions GLOBAL PROPERTY ZAL_INTERFACE_DEFINITIONS_${dep})
    list(APPEND dependency_args --dependency ${dep}=${dep_dir})
    list(APPEND dependency_files ${dep_definitions})
    list(APPEND generator_links zal::${dep}__zalidl_generator_c)
    list(APPEND daxwire_links zal::${dep}__zalidl_typesupport_daxwire_c)
    list(APPEND introspection_links zal::${dep}__zalidl_typesupport_introspection_c)
    list(APPEND dispatch_links zal::${dep}__zalidl_typesupport_c)
    list(APPEND registry_links ${dep}__zalidl_test_registry)
  endforeach()

  # The stack's own tree builds the runtime; an application sees it imported.
  get_target_property(runtime_imported zal::zalidl_runtime IMPORTED)
  set(with_registry OFF)
  if((ZAL_BUILD_TESTS OR ZAL_BUILD_FUZZERS) AND NOT runtime_imported)
    set(with_registry ON)
  endif()
  # The other packages known here, so that an unknown type's error can name
  # the package that provides it.
  set(known_args)
  get_property(known_packages GLOBAL PROPERTY ZAL_INTERFACE_PACKAGES)
  foreach(known IN LISTS known_packages)
    if(NOT known IN_LIST dependencies AND NOT known STREQUAL pkg)
      get_property(known_dir GLOBAL PROPERTY ZAL_INTERFACE_SOURCE_DIR_${known})
      list(APPEND known_args --known-package ${known}=${known_dir})
    endif()
  endforeach()
  set(generate_command ${Python3_EXECUTABLE} -B ${ZAL_INTERFACE_GENERATOR_DIR}/generate.py
    --package ${pkg} --source-dir ${source_dir} ${dependency_args} ${known_args}
    --output-dir ${out_dir})
  if(with_registry)
    list(APPEND generate_command --test-registry)
  endif()

  # The file list follows from the file names alone, so it is known here; the
  # definitions themselves are read when the build runs the generator.
  execute_process(COMMAND ${generate_command} --list-outputs
    OUTPUT_VARIABLE outputs RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "interface package ${pkg}: the generator could not list its files")
  endif()
  string(REPLACE "\n" ";" outputs "${outputs}")
  list(FILTER outputs EXCLUDE REGEX "^$")

  add_custom_command(OUTPUT ${outputs}
    COMMAND ${generate_command}
    DEPENDS ${definitions} ${dependency_files} ${generator_files}
    COMMENT "Generating the code of interface package ${pkg}"
    VERBATIM)

  set(function_sources ${outputs})
  list(FILTER function_sources INCLUDE REGEX "__functions\\.cpp$")
  set(daxwire_sources ${outputs})
  list(FILTER daxwire_sources INCLUDE REGEX "__type_support_c\\.cpp$")
  set(introspection_sources ${outputs})
  list(FILTER introspection_sources INCLUDE REGEX "__type_support_introspection_c\\.cpp$")
  set(dispatch_sources ${outputs})
  list(FILTER dispatch_sources INCLUDE REGEX "__type_support_dispatch_c\\.cpp$")
  set(headers ${outputs})
  list(FILTER headers INCLUDE REGEX "/include/.*\\.h$")

  zal_interface_library(${pkg}__zalidl_generator_c
    SOURCES ${function_sources} ${headers}
    INCLUDE_DIR ${out_dir}/include
    LINKS ${generator_links} zal::zalidl_runtime zal::corva
    PRIVATE_LINKS zal::zalidl_generator_support)
  zal_interface_library(${pkg}__zalidl_typesupport_daxwire_c
    SOURCES ${daxwire_sources}
    INCLUDE_DIR ${out_dir}/include
    LINKS zal::${pkg}__zalidl_generator_c ${daxwire_links} zal::zalidl_typesupport_daxwire_c
      zal::marl zal::zalidl_runtime)
  zal_interface_library(${pkg}__zalidl_typesupport_introspection_c
    SOURCES ${introspection_sources}
    INCLUDE_DIR ${out_dir}/include
    LINKS zal::${pkg}__zalidl_generator_c ${introspection_links}
      zal::zalidl_typesupport_introspection_c zal::zalidl_runtime)
  zal_interface_library(${pkg}__zalidl_typesupport_c
    SOURCES ${dispatch_sources}
    INCLUDE_DIR ${out_dir}/include
    LINKS zal::${pkg}__zalidl_typesupport_daxwire_c zal::${pkg}__zalidl_typesupport_introspection_c
      ${dispatch_links} zal::zalidl_runtime)
  # Only the stack's own tree installs its packages.
  if(NOT ARG_NO_INSTALL AND NOT runtime_imported)
    set_property(GLOBAL APPEND PROPERTY ZAL_INSTALL_TARGETS
      ${pkg}__zalidl_generator_c ${pkg}__zalidl_typesupport_daxwire_c
      ${pkg}__zalidl_typesupport_introspection_c ${pkg}__zalidl_typesupport_c)
    install(DIRECTORY ${out_dir}/include/ DESTINATION include)
    install(FILES ${ZAL_RESOURCE_INDEX_MARKER}
      DESTINATION share/kiln_index/resource_index/packages RENAME ${pkg})
    set_property(GLOBAL APPEND PROPERTY ZAL_INSTALLED_INTERFACE_PACKAGES ${pkg})
    # The definitions go along, so that an application's own packages can
    # embed these types.
    foreach(kind msg srv action)
      if(EXISTS ${source_dir}/${kind})
        install(DIRECTORY ${source_dir}/${kind} DESTINATION share/${pkg}
          FILES_MATCHING PATTERN "*.${kind}")
      endif()
    endforeach()
  endif()

  if(with_registry)
    set(registry_sources ${outputs})
    list(FILTER registry_sources INCLUDE REGEX "/test_registry\\.(cpp|hpp)$")
    add_library(${pkg}__zalidl_test_registry STATIC ${registry_sources})
    target_include_directories(${pkg}__zalidl_test_registry PUBLIC ${out_dir}/test)
    target_compile_options(${pkg}__zalidl_test_registry PRIVATE ${ZAL_WARNING_FLAGS})
    target_link_libraries(${pkg}__zalidl_test_registry PUBLIC
      ${pkg}__zalidl_typesupport_daxwire_c ${pkg}__zalidl_typesupport_introspection_c
      ${pkg}__zalidl_typesupport_c ${registry_links} zalidl_test_registry)
  endif()

  set_property(GLOBAL PROPERTY ZAL_INTERFACE_SOURCE_DIR_${pkg} ${source_dir})
  set_property(GLOBAL PROPERTY ZAL_INTERFACE_DEFINITIONS_${pkg} ${definitions})
  set_property(GLOBAL PROPERTY ZAL_INTERFACE_DEPENDS_${pkg} ${dependencies})
  set_property(GLOBAL APPEND PROPERTY ZAL_INTERFACE_PACKAGES ${pkg})
endfunction()
