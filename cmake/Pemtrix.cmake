# Shared build settings and helpers for the subsystem libraries, tests and benchmarks.

set(PEMTRIX_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(PEMTRIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # Every test program links the whole stack with its debug information, so it is kept compressed.
  add_compile_options(-gz)
  add_link_options(-gz)
  # Position-independent executables carry a relocation per instrumented global (about a fifth of
  # each test program); the sanitized programs are only run here, so they are linked at fixed addresses.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# A second, small build checks the tests of code that runs on several threads (labelled "tsan",
# target pemtrix_tsan_tests) under ThreadSanitizer, which cannot be combined with the above.
if(PEMTRIX_TSAN)
  if(PEMTRIX_SANITIZE)
    message(FATAL_ERROR "PEMTRIX_TSAN and PEMTRIX_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Environment of every test run: LeakSanitizer on, with the leaks of Qt and fontconfig that are
# kept on purpose suppressed (each with its reason in the file); ThreadSanitizer stops at its first
# report, and passes over what Qt's uninstrumented libraries do (tests/tsan.supp).
set(PEMTRIX_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/lsan.supp)
set(PEMTRIX_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1" "LSAN_OPTIONS=suppressions=${PEMTRIX_LSAN_SUPPRESSIONS}:print_suppressions=0"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")

# Fuzz builds instrument every library for coverage, so that the fuzzers see into the code they feed.
if(PEMTRIX_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# pemtrix_add_library(<folder> DEPENDS <libs...>): one static library per subsystem folder,
# made of every source below the folder.
function(pemtrix_add_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  set(_target pemtrix_${folder})
  if(_sources)
    add_library(${_target} STATIC ${_sources})
  else()
    add_library(${_target} STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  target_include_directories(${_target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${_target} PRIVATE ${PEMTRIX_WARNINGS})
  target_link_libraries(${_target} PUBLIC ${ARG_DEPENDS})
  set_target_properties(${_target} PROPERTIES AUTOMOC ON AUTORCC ON)
endfunction()

# pemtrix_add_tests(<folder> LIBS <libs...>): every *_test.cpp in the current folder becomes one
# test program, registered with CTest under <folder>.<name>. Tests run on Qt's offscreen platform,
# with no session bus unless a test starts its own (so that none reaches the user's keyring).
function(pemtrix_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(_src ${_tests})
    get_filename_component(_name ${_src} NAME_WE)
    set(_target ${folder}_${_name})
    add_executable(${_target} ${_src})
    target_compile_options(${_target} PRIVATE ${PEMTRIX_WARNINGS})
    target_link_libraries(${_target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock pemtrix_testmain)
    set_target_properties(${_target} PROPERTIES AUTOMOC ON)
    add_test(NAME ${folder}.${_name} COMMAND ${_target})
    set_tests_properties(${folder}.${_name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/pemtrix-tests;PEMTRIX_SOURCE_DIR=${CMAKE_SOURCE_DIR};PEMTRIX_BINARY_DIR=${CMAKE_BINARY_DIR};${PEMTRIX_SANITIZER_ENV}"
      TIMEOUT 600)
  endforeach()
endfunction()
