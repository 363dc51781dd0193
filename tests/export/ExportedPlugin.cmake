# Included from tests/export/CMakeLists.txt. A fixture project is exported
# with the plug-in helper of the build folder's SDK prefix, configured and
# built by stock CMake and Ninja, then driven: its CLAP module by a small host,
# its standalone program's editor screenshot by pixels. One export and one
# build serve every test.
if(NOT QV_SDK_CLAP_SOURCE)
  message(STATUS "No CLAP headers (set QV_CLAP_INCLUDE_DIR): the exported plug-in is not built or tested")
  return()
endif()

add_executable(qv_export_fixture ExportFixture.cpp)
qv_target_defaults(qv_export_fixture)
target_link_libraries(qv_export_fixture PRIVATE export_bundle_module qv_project)

set(qv_exported_dir "${CMAKE_CURRENT_BINARY_DIR}/exported")
set(qv_exported_project "${qv_exported_dir}/project")
set(qv_exported_build "${qv_exported_dir}/build")

# The plug-in runs inside the sanitized test host, so it is built with the
# same sanitizers; warnings in the generated source fail the build.
set(qv_plugin_flags "-Wall -Wextra -Werror")
set(qv_plugin_link_flags "")
if(CMAKE_CXX_FLAGS MATCHES "fsanitize=address")
  string(APPEND qv_plugin_flags " -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
  set(qv_plugin_link_flags "-fsanitize=address,undefined")
endif()
set(qv_vst3_args)
if(QV_VST3_SDK_DIR)
  list(APPEND qv_vst3_args "-DQV_VST3_SDK_DIR=${QV_VST3_SDK_DIR}")
elseif(DEFINED ENV{QV_VST3_SDK_DIR} AND NOT "$ENV{QV_VST3_SDK_DIR}" STREQUAL "")
  list(APPEND qv_vst3_args "-DQV_VST3_SDK_DIR=$ENV{QV_VST3_SDK_DIR}")
endif()

add_test(NAME ExportedPlugin.export
  COMMAND qv_export_fixture "${CMAKE_CURRENT_SOURCE_DIR}/data/clap-synth.qvproj" "${qv_exported_project}"
          "${QV_SDK_INCLUDE_DIR}")
set_tests_properties(ExportedPlugin.export PROPERTIES FIXTURES_SETUP exported_project)
add_test(NAME ExportedPlugin.configure
  COMMAND "${CMAKE_COMMAND}" -S "${qv_exported_project}" -B "${qv_exported_build}" -G Ninja
          "-DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}" -DCMAKE_BUILD_TYPE=Debug
          "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${qv_plugin_flags}"
          "-DCMAKE_EXE_LINKER_FLAGS=${qv_plugin_link_flags}" "-DCMAKE_MODULE_LINKER_FLAGS=${qv_plugin_link_flags}"
          ${qv_vst3_args})
set_tests_properties(ExportedPlugin.configure PROPERTIES FIXTURES_REQUIRED exported_project
  FIXTURES_SETUP exported_configured)
add_test(NAME ExportedPlugin.build COMMAND "${CMAKE_COMMAND}" --build "${qv_exported_build}" --parallel 4)
set_tests_properties(ExportedPlugin.build PROPERTIES FIXTURES_REQUIRED "exported_project;exported_configured"
  FIXTURES_SETUP exported_plugin TIMEOUT 600)

# The Windows editor and CLAP glue of the same source, type-checked with
# MinGW's cross compiler.
find_program(QV_MINGW_POSIX_GXX NAMES x86_64-w64-mingw32-g++-posix)
if(QV_MINGW_POSIX_GXX)
  foreach(format CLAP STANDALONE)
    add_test(NAME ExportedPlugin.windows_${format}
      COMMAND "${QV_MINGW_POSIX_GXX}" -std=c++17 -Wall -Wextra -Werror -fsyntax-only -DQV_FORMAT_${format}
              "-I${qv_exported_project}/third_party/clap/include" "${qv_exported_project}/source/PluginEntry.cpp")
    set_tests_properties(ExportedPlugin.windows_${format} PROPERTIES FIXTURES_REQUIRED exported_project)
  endforeach()
else()
  message(STATUS "x86_64-w64-mingw32-g++-posix not found: the Windows editor is not compiled")
endif()

find_package(X11 REQUIRED)
add_executable(qv_exported_plugin_tests
  clap/ClapTestHost.cpp clap/ClapPluginTest.cpp clap/ClapEditorTest.cpp clap/StandaloneScreenshotTest.cpp)
qv_target_defaults(qv_exported_plugin_tests)
target_include_directories(qv_exported_plugin_tests SYSTEM PRIVATE "${QV_SDK_CLAP_SOURCE}" ${X11_INCLUDE_DIR})
target_link_libraries(qv_exported_plugin_tests PRIVATE qv_gfx_codecs qv_test_support ${X11_LIBRARIES} ${CMAKE_DL_LIBS}
  GTest::gtest GTest::gtest_main)
target_compile_definitions(qv_exported_plugin_tests PRIVATE QV_EXPORTED_BUNDLES="${qv_exported_build}/bundles")
gtest_discover_tests(qv_exported_plugin_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED exported_plugin
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/data/lsan-platform-libraries.supp:print_suppressions=0")
