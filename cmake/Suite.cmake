# Shared build settings and helpers for every subsystem.

add_compile_options(-Wall -Wextra)

if(SUITE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(SUITE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)

if(NOT SUITE_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  if(SUITE_BENCH)
    find_package(benchmark REQUIRED)
  endif()
endif()

if(SUITE_GUI AND NOT SUITE_FUZZ)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base webview)
  include(${wxWidgets_USE_FILE})
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.0)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()

# Tests that run the suite's programs as child processes.
add_library(suite_child_process STATIC ${PROJECT_SOURCE_DIR}/testsupport/ChildProcess.cpp)
target_include_directories(suite_child_process PUBLIC ${PROJECT_SOURCE_DIR}/testsupport)

# Tests' temporary folders and files (a header only).
add_library(suite_test_files INTERFACE)
target_include_directories(suite_test_files INTERFACE ${PROJECT_SOURCE_DIR}/testsupport)

# The main of every binary of windowed tests: one wx application for all its tests.
if(SUITE_GUI AND NOT SUITE_FUZZ)
  add_library(suite_wx_test_main STATIC ${PROJECT_SOURCE_DIR}/testsupport/WxTestMain.cpp)
  target_link_libraries(suite_wx_test_main PUBLIC GTest::gtest ${wxWidgets_LIBRARIES})
  # A window manager, keyboard layouts and typed keys on the test's display.
  add_library(suite_desktop STATIC ${PROJECT_SOURCE_DIR}/testsupport/Desktop.cpp)
  target_include_directories(suite_desktop PUBLIC ${PROJECT_SOURCE_DIR}/testsupport)
  target_link_libraries(suite_desktop PUBLIC suite_child_process)
endif()

# Every test is bounded in time.
set(SUITE_TEST_TIMEOUT 120)

# suite_add_gtest(target SOURCES a.cpp ... LIBS lib ... [WINDOWED] [ENV K=V ...])
# Plain tests are registered one by one. WINDOWED tests share one process (one
# wx application) and run under the display that test.sh provides.
function(suite_add_gtest target)
  cmake_parse_arguments(T "WINDOWED" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest Threads::Threads)
  if(NOT T_WINDOWED)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${SUITE_TEST_TIMEOUT} ENVIRONMENT "${T_ENV}")
  else()
    target_link_libraries(${target} PRIVATE suite_wx_test_main)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      TIMEOUT ${SUITE_TEST_TIMEOUT} LABELS windowed ENVIRONMENT "${T_ENV}"
      # One display for all: real clicks and key presses land on whatever window is on top.
      RESOURCE_LOCK display)
  endif()
endfunction()

# suite_add_benchmark(target SOURCES ... LIBS ...): Google Benchmark, never a test.
function(suite_add_benchmark target)
  if(NOT SUITE_BENCH OR SUITE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${B_SOURCES})
  target_link_libraries(${target} PRIVATE ${B_LIBS} benchmark::benchmark_main Threads::Threads)
endfunction()

# suite_add_fuzzer(target SOURCES ... LIBS ... [SECONDS n]): a libFuzzer harness,
# run by CTest for a bounded time in the fuzz build.
function(suite_add_fuzzer target)
  if(NOT SUITE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "SECONDS" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 60)
  endif()
  add_executable(${target} ${F_SOURCES})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${target}-corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${target}
    COMMAND ${target} -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=2048 ${corpus} ${F_SEEDS})
  set_tests_properties(${target} PROPERTIES TIMEOUT 600 LABELS fuzz)
endfunction()

# suite_program(target): the suite's programs share build/bin, so each finds the
# others beside itself (harlune and Belvane start kestova from there).
function(suite_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# suite_embed_html(target DIR): every DIR/<number>.html becomes a built-in page of target,
# given by GetHtmlResource(number). Adding a page is adding its file.
function(suite_embed_html target dir)
  file(GLOB pages CONFIGURE_DEPENDS ${dir}/*.html)
  # Rewritten only when the set of pages changes, so that a removed page is noticed too.
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}_pages.list)
  file(CONFIGURE OUTPUT ${list} CONTENT "${pages}" @ONLY)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_pages.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DOUT=${out} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedHtml.cmake
    DEPENDS ${pages} ${list} ${PROJECT_SOURCE_DIR}/cmake/EmbedHtml.cmake
    COMMENT "Embedding the built-in pages of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
