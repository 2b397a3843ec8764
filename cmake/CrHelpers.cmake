# Shared build helpers: warning flags, globbed libraries and test executables.
include(GoogleTest)

function(cr_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # gcc 12 reports -Wrestrict false positives inside libstdc++'s string code at -O3.
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(CR_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Collects the .cpp files of the given folders (not recursive). Folders that are
# still empty simply contribute nothing.
function(cr_collect out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A static library from a list of sources; an empty list still gives a linkable target.
function(cr_static_library name)
  cmake_parse_arguments(A "" "" "SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(A_SOURCES ${stub})
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  cr_set_warnings(${name})
endfunction()

# One GoogleTest executable from every .cpp in DIR, each test registered with ctest.
# MAIN is a source that provides main() (defaults to gtest_main).
function(cr_add_gtest name)
  cmake_parse_arguments(A "" "DIR;MAIN;TIMEOUT;PROCESSORS" "LIBS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${A_EXTRA_SOURCES} ${A_MAIN})
  cr_set_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  if(NOT A_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    CR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    CR_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    CR_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # A test that drives a browser page counts as several CPUs, so ctest -j runs fewer beside it.
  if(NOT A_PROCESSORS)
    set(A_PROCESSORS 1)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT ${A_TIMEOUT}
      PROCESSORS ${A_PROCESSORS}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # Further environment (WebEngine sandbox, binary folder) is set by the test main
  # itself: a list here does not survive gtest_discover_tests' property passing.
endfunction()
