# One call declares a library of the system: its sources, its resources (res/), its tests (tests/*.cpp)
# and exactly the libraries it may link. A link the layout does not allow is simply not declared, so it
# fails to link.
#
# skydeck_library(NAME
#     [STATIC]                  static instead of shared (test helpers)
#     SOURCES a.cpp b.cpp ...   sources; headers beside them are public
#     LINKS lib ...             libraries this one may call (ours, Qt, system)
#     PRIVATE_LINKS lib ...     libraries used only inside
#     TEST_LINKS lib ...        extra libraries for the test program only
#     [MOC]                     run moc over the sources (Qt signals in the library)
#     [NO_RESOURCES])
#
# Resources: every file under res/ is embedded under the prefix :/res/<name>/.
# Dialog templates: a library with res/*.ui files runs uic over them (AUTOUIC); its sources include
# "ui_<file>.h". A test program with tests/res/*.ui does the same for its own templates.
# Tests: every tests/*.cpp becomes one test program <name>_tests, linked with the shared test main,
# each GoogleTest case registered with ctest.
function(skydeck_library name)
  cmake_parse_arguments(ARG "STATIC;MOC;NO_RESOURCES" "" "SOURCES;LINKS;PRIVATE_LINKS;TEST_LINKS" ${ARGN})
  set(kind SHARED)
  if(ARG_STATIC)
    set(kind STATIC)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  if(NOT ARG_STATIC)
    set_property(GLOBAL APPEND PROPERTY SKYDECK_LIBRARIES ${name})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  if(ARG_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  if(OpenMP_CXX_FOUND)
    target_link_libraries(${name} PRIVATE OpenMP::OpenMP_CXX)
  endif()
  file(GLOB ui_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/res/*.ui)
  if(ui_files)
    set_target_properties(${name} PROPERTIES AUTOUIC ON AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR}/res)
  endif()

  if(NOT ARG_NO_RESOURCES AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/res)
    file(GLOB_RECURSE res_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/res
         ${CMAKE_CURRENT_SOURCE_DIR}/res/*)
    if(res_files)
      set(abs_files "")
      foreach(f ${res_files})
        list(APPEND abs_files ${CMAKE_CURRENT_SOURCE_DIR}/res/${f})
      endforeach()
      qt_add_resources(${name} "res_${name}" PREFIX "/res/${name}" BASE ${CMAKE_CURRENT_SOURCE_DIR}/res
                       FILES ${abs_files})
    endif()
  endif()

  if(SKYDECK_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_sources)
      add_executable(${name}_tests ${test_sources})
      target_link_libraries(${name}_tests PRIVATE ${name} skydeck_testing ${ARG_TEST_LINKS}
                            GTest::gtest GTest::gmock)
      target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      skydeck_test_options(${name}_tests)
      file(GLOB test_ui_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/res/*.ui)
      if(test_ui_files)
        set_target_properties(${name}_tests PROPERTIES AUTOUIC ON
                              AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR}/tests/res)
      endif()
      gtest_discover_tests(${name}_tests
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SKYDECK_SHARE_DIR=${SKYDECK_SHARE_DIR}"
                   TIMEOUT 300)
    endif()
  endif()
endfunction()

# A program of the tests' own, run by the tests of lib as a process of its own (so that they can end it
# abnormally or see what its end leaves): <name> from source, linked with lib, its path given to lib's tests
# as the definition define.
function(skydeck_test_driver name lib source define)
  if(SKYDECK_BUILD_TESTS)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${lib} framework Qt6::Widgets)
    add_dependencies(${lib}_tests ${name})
    target_compile_definitions(${lib}_tests PRIVATE ${define}="$<TARGET_FILE:${name}>")
  endif()
endfunction()

# The test programs' own code is compiled with less optimisation and debug information than the libraries
# it tests: it is mostly GoogleTest's macros and set-up, whose optimisation took about a fifth of each test
# compile and gains nothing, and whose full debug information took another third. Line tables stay, so a
# crash's backtrace still names the test's lines. The libraries under test keep the build type's flags.
function(skydeck_test_options target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${target} PRIVATE -O1 -g1)
  elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# Data files the program ships (camera list, name maps, city list ...), copied into share/skydeck/.
function(skydeck_ship_data)
  foreach(f ${ARGN})
    get_filename_component(fname ${f} NAME)
    configure_file(${f} ${SKYDECK_SHARE_DIR}/${fname} COPYONLY)
  endforeach()
endfunction()

# The libFuzzer target <name>_fuzz of a file reader (fuzz/<name>_fuzz.cpp), built with SKYDECK_FUZZ only.
# The library itself is instrumented too, so the fuzzer sees its branches and its memory errors.
function(skydeck_fuzz_target name)
  if(NOT SKYDECK_FUZZ)
    return()
  endif()
  # A second argument names a further reader of the same library: fuzz/<reader>_fuzz.cpp, <reader>_fuzz.
  set(fuzzer ${name})
  if(ARGC GREATER 1)
    set(fuzzer ${ARGV1})
  endif()
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=address,undefined)
  add_executable(${fuzzer}_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${fuzzer}_fuzz.cpp)
  target_link_libraries(${fuzzer}_fuzz PRIVATE ${name})
  target_include_directories(${fuzzer}_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src/testing)
  target_compile_options(${fuzzer}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${fuzzer}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

# Sample conversion loops (rows of any width, so with remainders) vectorise with GCC only under the full cost
# model. No fast-math: every value stays what the plain build computes. With SOURCES only those files of the
# library; further options after OPTIONS.
function(skydeck_vectorise_conversions name)
  cmake_parse_arguments(arg "" "" "SOURCES;OPTIONS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  if(arg_SOURCES)
    set_source_files_properties(${arg_SOURCES} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES COMPILE_OPTIONS "-fvect-cost-model=dynamic;${arg_OPTIONS}")
  else()
    target_compile_options(${name} PRIVATE -fvect-cost-model=dynamic ${arg_OPTIONS})
  endif()
endfunction()
