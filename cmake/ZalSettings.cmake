# Shared compiler settings and helpers for every deliverable.

set(ZAL_WARNING_FLAGS -Wall -Wextra -Wpedantic)
if(ZAL_WERROR)
  list(APPEND ZAL_WARNING_FLAGS -Werror)
endif()

if(ZAL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# zal_add_library(NAME SOURCES ... [LINKS ...])
# A deliverable library: public headers in <dir>/include, no exceptions, no RTTI.
function(zal_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} ${ARG_SOURCES})
  add_library(zal::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:include>)
  target_compile_options(${name} PRIVATE ${ZAL_WARNING_FLAGS}
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZAL_INSTALL_TARGETS ${name})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION include)
endfunction()

# zal_add_gtest(NAME SOURCES ... [LINKS ...])
# A GoogleTest program whose tests CTest runs one by one.
function(zal_add_gtest name)
  if(NOT ZAL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ZAL_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endfunction()

# zal_add_c_test(NAME SOURCE [LINKS ...])
# A test program written in C: proves that the public headers are valid C.
function(zal_add_c_test name source)
  if(NOT ZAL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  add_executable(${name} ${source})
  set_source_files_properties(${source} PROPERTIES LANGUAGE C)
  target_compile_options(${name} PRIVATE ${ZAL_WARNING_FLAGS})
  # The libraries are C++ inside; the C++ runtime comes in through the linker driver.
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  add_test(NAME ${name} COMMAND ${name})
endfunction()
