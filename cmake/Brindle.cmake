# Shared build settings for the project's own targets.

set(BRINDLE_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")
option(BRINDLE_BENCHMARKS "Build the benchmarks" ON)

# Line tables are all that stack traces and sanitizer reports need; full
# debug information would double the build's time.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
# -O2 as shipped; GCC 12 at -O3 also warns falsely inside std::string.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

if(BRINDLE_SANITIZE)
  set(_san_flags -fsanitize=${BRINDLE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_compile_options(${_san_flags})
  add_link_options(${_san_flags})
  # The sanitizers' own advice: -O1 keeps reports exact and builds faster.
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
endif()

# The clang AddressSanitizer build is also the fuzz build: every library in
# it carries libFuzzer's coverage counters, so the fuzzer is guided by what
# it reaches in the plug-in, the stand-ins and the host, not in itself
# alone. Programs without libFuzzer get the sanitizer runtime's empty hooks.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND BRINDLE_SANITIZE MATCHES "address")
  set(BRINDLE_FUZZ ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
else()
  set(BRINDLE_FUZZ OFF)
endif()

# Warnings are errors for our own code only; third-party headers are
# included as system headers and stay quiet.
function(brindle_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wthread-safety)
  endif()
endfunction()

# brindle_test(name SOURCES a.cc b.cc LIBS x y)
function(brindle_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  brindle_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  # Each test gets a home of its own: user defaults, logs and the Library
  # folder never touch the real one.
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/.config")
endfunction()
