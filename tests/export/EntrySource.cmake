# Included from tests/export/CMakeLists.txt.
qv_add_test(NAME qv_entry_source_tests
  SOURCES PluginEntrySourceTest.cpp
  LIBS export_bundle_module qv_project)
target_compile_definitions(qv_entry_source_tests PRIVATE
  QV_ENTRY_TEMPLATE_SECTIONS="$<JOIN:${QV_ENTRY_TEMPLATE_PATHS},|>")

# The entry source of each fixture project is written, compiled as the
# standalone program with the system compiler and run. Every step is a CTest
# test of its own, so the fixtures compile in parallel.
add_executable(qv_write_entry_source WriteEntrySource.cpp)
qv_target_defaults(qv_write_entry_source)
target_link_libraries(qv_write_entry_source PRIVATE export_bundle_module qv_project)

find_program(QV_SYSTEM_GXX NAMES g++)
if(NOT QV_SYSTEM_GXX)
  message(STATUS "g++ not found: the exported entry sources are not compiled and run")
  return()
endif()

# The programs run under the sanitizers when the tests do, so a read outside a
# damaged WAV file fails the test instead of passing by luck.
set(qv_entry_sanitize)
if(CMAKE_CXX_FLAGS MATCHES "fsanitize=address")
  set(qv_entry_sanitize -g -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
set(qv_entry_flags -std=c++17 -DQV_FORMAT_STANDALONE -Wall -Wextra -Werror)
set(qv_entry_dir "${CMAKE_CURRENT_BINARY_DIR}/entry")

foreach(fixture effect synth sliced hostile bare timeknob decibelknob)
  set(dir "${qv_entry_dir}/${fixture}")
  add_test(NAME EntrySource.${fixture}.write
    COMMAND qv_write_entry_source "${CMAKE_CURRENT_SOURCE_DIR}/data/${fixture}.qvproj" "${dir}/source/PluginEntry.cpp")
  set_tests_properties(EntrySource.${fixture}.write PROPERTIES FIXTURES_SETUP entry_source_${fixture})
  add_test(NAME EntrySource.${fixture}.compile
    COMMAND "${QV_SYSTEM_GXX}" ${qv_entry_flags} ${qv_entry_sanitize} -o "${dir}/plugin" "${dir}/source/PluginEntry.cpp")
  set_tests_properties(EntrySource.${fixture}.compile PROPERTIES
    FIXTURES_REQUIRED entry_source_${fixture} FIXTURES_SETUP entry_programs)
endforeach()

# Without any format macro the file still compiles: only the shared parts stay.
add_test(NAME EntrySource.effect.compile_no_format
  COMMAND "${QV_SYSTEM_GXX}" -std=c++17 -Wall -Wextra -Werror -fsyntax-only "${qv_entry_dir}/effect/source/PluginEntry.cpp")
set_tests_properties(EntrySource.effect.compile_no_format PROPERTIES FIXTURES_REQUIRED entry_source_effect)

# The Windows branches (module lookup, wide-character paths) compile too,
# where a MinGW cross compiler is at hand.
find_program(QV_MINGW_GXX NAMES x86_64-w64-mingw32-g++)
if(QV_MINGW_GXX)
  add_test(NAME EntrySource.hostile.compile_windows
    COMMAND "${QV_MINGW_GXX}" ${qv_entry_flags} -fsyntax-only "${qv_entry_dir}/hostile/source/PluginEntry.cpp")
  set_tests_properties(EntrySource.hostile.compile_windows PROPERTIES FIXTURES_REQUIRED entry_source_hostile)
endif()

# The processing path and the analysis, inside the generated source, with a
# counting allocator. Built without sanitizers, whose runtime allocates; GCC
# takes the replaced operators' malloc and free for a mismatched pair.
foreach(fixture effect synth)
  set(dir "${qv_entry_dir}/${fixture}")
  add_test(NAME EntrySource.${fixture}.compile_harness
    COMMAND "${QV_SYSTEM_GXX}" ${qv_entry_flags} -Wno-mismatched-new-delete -O1 "-I${dir}/source" -o "${dir}/harness"
            "${CMAKE_CURRENT_SOURCE_DIR}/EntryHarness.cpp")
  set_tests_properties(EntrySource.${fixture}.compile_harness PROPERTIES
    FIXTURES_REQUIRED entry_source_${fixture} FIXTURES_SETUP entry_harness_${fixture})
  foreach(mode process analysis asset meters)
    add_test(NAME EntrySource.${fixture}.${mode} COMMAND "${dir}/harness" ${mode})
    set_tests_properties(EntrySource.${fixture}.${mode} PROPERTIES FIXTURES_REQUIRED entry_harness_${fixture})
  endforeach()
  # Started by its bare name from PATH, as an installed standalone program is.
  add_test(NAME EntrySource.${fixture}.asset_from_path COMMAND /usr/bin/env "PATH=${dir}" harness asset)
  set_tests_properties(EntrySource.${fixture}.asset_from_path PROPERTIES FIXTURES_REQUIRED entry_harness_${fixture})
endforeach()

# The analyser's ring shared by the audio thread and a painting thread that
# stalls mid-read, under ThreadSanitizer; the ring is the same for every
# project, so one fixture covers it.
set(dir "${qv_entry_dir}/effect")
add_test(NAME EntrySource.effect.compile_harness_tsan
  COMMAND "${QV_SYSTEM_GXX}" ${qv_entry_flags} -Wno-mismatched-new-delete -g -O1 -fsanitize=thread -pthread
          "-I${dir}/source" -o "${dir}/harness-tsan" "${CMAKE_CURRENT_SOURCE_DIR}/EntryHarness.cpp")
set_tests_properties(EntrySource.effect.compile_harness_tsan PROPERTIES
  FIXTURES_REQUIRED entry_source_effect FIXTURES_SETUP entry_harness_tsan)
add_test(NAME EntrySource.effect.tsan_ring COMMAND "${dir}/harness-tsan" ring)
set_tests_properties(EntrySource.effect.tsan_ring PROPERTIES FIXTURES_REQUIRED entry_harness_tsan
  ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 exitcode=66")
add_test(NAME EntrySource.effect.tsan_meters COMMAND "${dir}/harness-tsan" meters)
set_tests_properties(EntrySource.effect.tsan_meters PROPERTIES FIXTURES_REQUIRED entry_harness_tsan
  ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 exitcode=66")

add_executable(qv_standalone_render_tests StandaloneRenderTest.cpp)
qv_target_defaults(qv_standalone_render_tests)
target_compile_definitions(qv_standalone_render_tests PRIVATE QV_ENTRY_DIR="${qv_entry_dir}")
target_link_libraries(qv_standalone_render_tests PRIVATE qv_project qv_test_support GTest::gtest GTest::gtest_main)
gtest_discover_tests(qv_standalone_render_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED entry_programs)
