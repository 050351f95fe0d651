# Unity builds: the sources of a library or test program are compiled in
# batches of VESK_UNITY_BATCH files, each batch one translation unit, so that
# the standard and framework headers are parsed once per batch instead of once
# per file. New files join a batch by themselves; names local to a file
# (anonymous namespaces, static functions and constants) must therefore be
# unique within its folder. -DVESK_UNITY_BUILD=OFF compiles file by file
# (quicker rebuilds while editing one file).
# Larger batches parse the headers fewer times but put more files' local
# names into one unit: at 16 files two files of the flow model already clash.
option(VESK_UNITY_BUILD "Compile each library and test program in unity batches" ON)
set(VESK_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")

function(vesk_unity target)
  if(VESK_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                               UNITY_BUILD_BATCH_SIZE ${VESK_UNITY_BATCH})
  endif()
endfunction()

# One static library per source folder; sources are picked up from the folder
# itself (not its subfolders, which are libraries of their own).
function(vesk_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  foreach(_ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM _srcs ${CMAKE_SOURCE_DIR}/${dir}/${_ex})
  endforeach()
  if(NOT _srcs)
    set(_stub ${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp)
    file(WRITE ${_stub} "// folder has no sources yet\n")
    set(_srcs ${_stub})
  endif()
  add_library(${name} STATIC ${_srcs})
  vesk_unity(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/${dir})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One precompiled header for every test program, built once by a target of
# its own and reused by the others. The owner has none of the programs' own
# definitions: the compiler refuses a precompiled header made under another
# value of a macro (VESK_TEST_DATA_DIR differs per folder).
function(vesk_test_pch target)
  if(NOT TARGET vesk_test_pch_owner)
    set(_src ${CMAKE_BINARY_DIR}/stubs/vesk_test_pch_owner.cpp)
    file(WRITE ${_src} "// owner of the tests' precompiled header\n")
    add_library(vesk_test_pch_owner OBJECT ${_src})
    target_link_libraries(vesk_test_pch_owner PRIVATE GTest::gtest)
    target_precompile_headers(vesk_test_pch_owner PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/vesk_test_pch.hpp)
    vesk_pch_warnings(vesk_test_pch_owner)
  endif()
  target_precompile_headers(${target} REUSE_FROM vesk_test_pch_owner)
  vesk_pch_warnings(${target})
endfunction()

# The same for a test program that does not link the test framework (the MPI
# programs): the header was made with the framework's definitions, which the
# program then needs as well to use it.
function(vesk_test_program_pch target)
  vesk_test_pch(${target})
  target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_OPTIONS>)
endfunction()

function(vesk_pch_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # With a precompiled header GCC no longer treats the inlined internals of
    # std::string as system code and reports them as out-of-bounds copies
    # (false alarms that the same files do not raise without it).
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# A unit-test program made of every *_test.cpp in a test folder. RUNS_EXE:
# its tests start veskflux, which must then be built before they run.
function(vesk_test_folder name dir)
  cmake_parse_arguments(ARG "RUNS_EXE" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  vesk_unity(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common)
  vesk_test_pch(${name})
  if(VESK_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a unity batch a test file is an included file, and GCC then reports
    # every TEST_F over a fixture of the file's anonymous namespace as a type
    # with internal linkage leaking out of a header, which it is not.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_definitions(${name} PRIVATE
    VESK_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/data"
    VESK_EXE="$<TARGET_FILE:veskflux>")
  if(ARG_RUNS_EXE)
    # A target dependency also holds back the program's compiles until the
    # whole of veskflux is linked: only the programs that start it wait.
    add_dependencies(${name} veskflux)
  endif()
  if(VESK_SANITIZE)
    # Under the sanitizers a test program takes 0.2-0.4 s to start, more
    # than most of its tests run: one run per program, whose output names
    # any test that fails.
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES TIMEOUT 300)
  endif()
endfunction()
