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
set(qv_exported_build "${qv_exported_project}/out/build/vscode-ninja")

# The plug-in runs inside the sanitized test host, so it is built with the
# same sanitizers; warnings in the generated source fail the build.
set(qv_plugin_flags "-Wall -Wextra -Werror")
set(qv_plugin_link_flags "")
if(CMAKE_CXX_FLAGS MATCHES "fsanitize=address")
  string(APPEND qv_plugin_flags " -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
  set(qv_plugin_link_flags "-fsanitize=address,undefined")
endif()
# The VST3 SDK cannot be installed here; the VST3 bundle is built and loaded
# only where QV_VST3_SDK_DIR names one.
set(qv_vst3_sdk "")
if(QV_VST3_SDK_DIR)
  set(qv_vst3_sdk "${QV_VST3_SDK_DIR}")
elseif(DEFINED ENV{QV_VST3_SDK_DIR} AND NOT "$ENV{QV_VST3_SDK_DIR}" STREQUAL "")
  set(qv_vst3_sdk "$ENV{QV_VST3_SDK_DIR}")
endif()
if(qv_vst3_sdk AND NOT EXISTS "${qv_vst3_sdk}/pluginterfaces/vst/ivstcomponent.h")
  message(WARNING "QV_VST3_SDK_DIR (${qv_vst3_sdk}) holds no VST3 SDK; the VST3 bundle is not tested")
  set(qv_vst3_sdk "")
endif()
# Without an SDK the exported build forgets one it was given before.
set(qv_vst3_args -UQV_VST3_SDK_DIR)
if(qv_vst3_sdk)
  set(qv_vst3_args "-DQV_VST3_SDK_DIR=${qv_vst3_sdk}")
endif()

add_test(NAME ExportedPlugin.export
  COMMAND qv_export_fixture "${CMAKE_CURRENT_SOURCE_DIR}/data/clap-synth.qvproj" "${qv_exported_project}"
          "${QV_SDK_INCLUDE_DIR}")
set_tests_properties(ExportedPlugin.export PROPERTIES FIXTURES_SETUP exported_project)
# What a user does with the build guide: the presets file's Ninja preset
# configures and builds the project, and the products stand where the guide
# says. The test adds the compiler and flags the test host needs, and the
# VST3 SDK when there is one.
add_test(NAME ExportedPlugin.configure
  COMMAND "${CMAKE_COMMAND}" -E env --unset=QV_VST3_SDK_DIR --unset=QV_AAX_SDK_DIR
          "CMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}"
          "${CMAKE_COMMAND}" --preset vscode-ninja -DCMAKE_BUILD_TYPE=Debug
          "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${qv_plugin_flags}"
          "-DCMAKE_EXE_LINKER_FLAGS=${qv_plugin_link_flags}" "-DCMAKE_MODULE_LINKER_FLAGS=${qv_plugin_link_flags}"
          ${qv_vst3_args}
  WORKING_DIRECTORY "${qv_exported_project}")
set_tests_properties(ExportedPlugin.configure PROPERTIES FIXTURES_REQUIRED exported_project
  FIXTURES_SETUP exported_configured)
add_test(NAME ExportedPlugin.build COMMAND "${CMAKE_COMMAND}" --build --preset vscode-ninja --parallel 4
  WORKING_DIRECTORY "${qv_exported_project}")
set_tests_properties(ExportedPlugin.build PROPERTIES FIXTURES_REQUIRED "exported_project;exported_configured"
  FIXTURES_SETUP exported_plugin TIMEOUT 600)
add_test(NAME ExportedPlugin.preset_products
  COMMAND "${CMAKE_COMMAND}"
          "-DQV_PRODUCTS=${qv_exported_build}/bundles/Host Synth.clap;${qv_exported_build}/bundles/Host Synth"
          -P "${CMAKE_CURRENT_SOURCE_DIR}/CheckProducts.cmake")
set_tests_properties(ExportedPlugin.preset_products PROPERTIES FIXTURES_REQUIRED exported_plugin)

# The Windows editor and CLAP glue of the same source, type-checked with
# MinGW's cross compiler.
# Where an SDK is given, the VST3 glue too; and on Linux without X11 the
# editor stub with each plug-in format.
set(qv_checked_formats CLAP STANDALONE)
set(qv_check_includes "-I${qv_exported_project}/third_party/clap/include")
if(qv_vst3_sdk)
  list(APPEND qv_checked_formats VST3)
  list(APPEND qv_check_includes -isystem "${qv_vst3_sdk}" -DDEVELOPMENT=1)
endif()
find_program(QV_MINGW_POSIX_GXX NAMES x86_64-w64-mingw32-g++-posix)
find_program(QV_CHECK_GXX NAMES g++)
foreach(format IN LISTS qv_checked_formats)
  foreach(platform windows stub)
    if(platform STREQUAL "windows")
      set(compiler "${QV_MINGW_POSIX_GXX}")
    else()
      set(compiler "${QV_CHECK_GXX}")
    endif()
    if(NOT compiler)
      continue()
    endif()
    add_test(NAME ExportedPlugin.${platform}_${format}
      COMMAND "${compiler}" -std=c++17 -Wall -Wextra -Werror -fsyntax-only -DQV_FORMAT_${format} ${qv_check_includes}
              "${qv_exported_project}/source/PluginEntry.cpp")
    set_tests_properties(ExportedPlugin.${platform}_${format} PROPERTIES FIXTURES_REQUIRED exported_project)
  endforeach()
endforeach()
if(NOT QV_MINGW_POSIX_GXX)
  message(STATUS "x86_64-w64-mingw32-g++-posix not found: the Windows editor is not compiled")
endif()

find_package(X11 REQUIRED)
add_executable(qv_exported_plugin_tests
  clap/ClapTestHost.cpp clap/Xvfb.cpp clap/X11Window.cpp clap/ClapPluginTest.cpp clap/ClapEditorTest.cpp clap/StandaloneScreenshotTest.cpp)
qv_target_defaults(qv_exported_plugin_tests)
target_include_directories(qv_exported_plugin_tests SYSTEM PRIVATE "${QV_SDK_CLAP_SOURCE}" ${X11_INCLUDE_DIR})
target_link_libraries(qv_exported_plugin_tests PRIVATE qv_gfx_codecs qv_test_support ${X11_LIBRARIES} ${CMAKE_DL_LIBS}
  GTest::gtest GTest::gtest_main)
target_compile_definitions(qv_exported_plugin_tests PRIVATE QV_EXPORTED_BUNDLES="${qv_exported_build}/bundles")
gtest_discover_tests(qv_exported_plugin_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED exported_plugin
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/data/lsan-platform-libraries.supp:print_suppressions=0")

if(qv_vst3_sdk)
  set(qv_vst3_host_sources
    pluginterfaces/base/funknown.cpp pluginterfaces/base/coreiids.cpp public.sdk/source/vst/vstinitiids.cpp
    public.sdk/source/common/memorystream.cpp public.sdk/source/vst/hosting/eventlist.cpp
    public.sdk/source/vst/hosting/parameterchanges.cpp)
  list(TRANSFORM qv_vst3_host_sources PREPEND "${qv_vst3_sdk}/")
  # The SDK's own sources keep the SDK's warnings.
  set_source_files_properties(${qv_vst3_host_sources} PROPERTIES COMPILE_OPTIONS "-w")
  add_executable(qv_exported_vst3_tests vst3/Vst3HostTest.cpp clap/Xvfb.cpp clap/X11Window.cpp ${qv_vst3_host_sources})
  qv_target_defaults(qv_exported_vst3_tests)
  target_include_directories(qv_exported_vst3_tests SYSTEM PRIVATE "${qv_vst3_sdk}" ${X11_INCLUDE_DIR})
  target_link_libraries(qv_exported_vst3_tests PRIVATE ${X11_LIBRARIES} ${CMAKE_DL_LIBS} GTest::gtest GTest::gtest_main)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" qv_vst3_arch)
  if(qv_vst3_arch MATCHES "^(amd64|x64)$")
    set(qv_vst3_arch x86_64)
  elseif(qv_vst3_arch STREQUAL "arm64")
    set(qv_vst3_arch aarch64)
  endif()
  target_compile_definitions(qv_exported_vst3_tests PRIVATE
    QV_EXPORTED_BUNDLES="${qv_exported_build}/bundles" QV_VST3_ARCH="${qv_vst3_arch}"
    $<IF:$<CONFIG:Debug>,DEVELOPMENT=1,RELEASE=1>)
  gtest_discover_tests(qv_exported_vst3_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED exported_plugin
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/data/lsan-platform-libraries.supp:print_suppressions=0")
else()
  add_test(NAME ExportedPlugin.vst3
    COMMAND "${CMAKE_COMMAND}" -E echo "skipped: set QV_VST3_SDK_DIR to a VST3 SDK to build and load the VST3 bundle")
  set_tests_properties(ExportedPlugin.vst3 PROPERTIES SKIP_REGULAR_EXPRESSION "skipped:")
endif()

# The editor scaffold itself, inside a harness that includes a generated entry
# source: the vector panel of the exported fixture, and a design with one knob
# image.
find_program(QV_HARNESS_GXX NAMES g++)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_HARNESS_CAIRO REQUIRED cairo)
if(QV_HARNESS_GXX)
  set(qv_knob_dir "${qv_exported_dir}/knob-image")
  add_test(NAME EditorScaffold.image.write
    COMMAND qv_write_entry_source "${CMAKE_CURRENT_SOURCE_DIR}/data/knob-image.qvproj"
            "${qv_knob_dir}/source/PluginEntry.cpp")
  set_tests_properties(EditorScaffold.image.write PROPERTIES FIXTURES_SETUP editor_image_source)
  set(qv_harness_sanitize)
  if(CMAKE_CXX_FLAGS MATCHES "fsanitize=address")
    set(qv_harness_sanitize -g -fsanitize=address,undefined -fno-sanitize-recover=all)
  endif()
  foreach(mode image vector)
    if(mode STREQUAL "image")
      set(source_dir "${qv_knob_dir}/source")
      set(requires editor_image_source)
      set(harness "${qv_knob_dir}/harness")
    else()
      set(source_dir "${qv_exported_project}/source")
      set(requires exported_project)
      set(harness "${qv_exported_dir}/vector-harness")
    endif()
    add_test(NAME EditorScaffold.${mode}.compile
      COMMAND "${QV_HARNESS_GXX}" -std=c++17 -Wall -Wextra -Werror -DQV_FORMAT_STANDALONE -DQV_EDITOR_HAS_X11
              ${qv_harness_sanitize} ${QV_HARNESS_CAIRO_CFLAGS} "-I${source_dir}" -o "${harness}"
              "${CMAKE_CURRENT_SOURCE_DIR}/EditorHarness.cpp" ${QV_HARNESS_CAIRO_LDFLAGS} ${X11_LIBRARIES} -ldl
              -lpthread)
    set_tests_properties(EditorScaffold.${mode}.compile PROPERTIES FIXTURES_REQUIRED ${requires}
      FIXTURES_SETUP editor_harness_${mode})
    add_test(NAME EditorScaffold.${mode} COMMAND "${harness}" ${mode})
    set_tests_properties(EditorScaffold.${mode} PROPERTIES FIXTURES_REQUIRED editor_harness_${mode}
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/data/lsan-platform-libraries.supp:print_suppressions=0")
  endforeach()
endif()

# The macOS editor (an NSView with CoreGraphics, CoreText and ImageIO),
# type-checked as Objective-C++ against stand-ins of those frameworks'
# declarations, with manual reference counting and with ARC.
find_program(QV_OBJC_CLANGXX NAMES clang++)
if(QV_OBJC_CLANGXX)
  set(qv_macos_flags -std=c++17 -x objective-c++ -D__APPLE__ -DQV_EDITOR_CLASS_SUFFIX=com_quorvel_tests_0123abcd
      -Wall -Wextra -Werror -fsyntax-only "-I${CMAKE_CURRENT_SOURCE_DIR}/stand-ins/macos-editor"
      "-I${qv_exported_project}/third_party/clap/include")
  foreach(check STANDALONE CLAP CLAP_arc)
    set(flags ${qv_macos_flags})
    if(check STREQUAL "CLAP_arc")
      list(APPEND flags -DQV_FORMAT_CLAP -fobjc-runtime=macosx-10.15 -fobjc-arc)
    else()
      list(APPEND flags -DQV_FORMAT_${check})
    endif()
    add_test(NAME ExportedPlugin.macos_${check}
      COMMAND "${QV_OBJC_CLANGXX}" ${flags} "${qv_exported_project}/source/PluginEntry.cpp")
    set_tests_properties(ExportedPlugin.macos_${check} PROPERTIES FIXTURES_REQUIRED exported_project)
  endforeach()
else()
  message(STATUS "clang++ not found: the macOS editor is not type-checked")
endif()

# The exported CLAP module and a host that drives its editor while audio
# plays, both built with ThreadSanitizer: the editor's threads, the host's
# main thread and the audio thread share their values without a race. The
# module is compiled straight from the exported source, which keeps the
# build to two compiler runs.
if(QV_HARNESS_GXX)
  set(qv_tsan_flags -std=c++17 -g -O1 -fsanitize=thread -Wall -Wextra -Werror)
  set(qv_tsan_module "${qv_exported_dir}/tsan-plugin.clap")
  set(qv_tsan_host "${qv_exported_dir}/qv_clap_tsan_host")
  add_test(NAME ExportedPlugin.tsan_module
    COMMAND "${QV_HARNESS_GXX}" ${qv_tsan_flags} -fPIC -shared -DQV_FORMAT_CLAP -DQV_EDITOR_HAS_X11
            "-I${qv_exported_project}/third_party/clap/include" ${QV_HARNESS_CAIRO_CFLAGS}
            -o "${qv_tsan_module}" "${qv_exported_project}/source/PluginEntry.cpp"
            ${QV_HARNESS_CAIRO_LDFLAGS} ${X11_LIBRARIES} -ldl -lpthread)
  add_test(NAME ExportedPlugin.tsan_host
    COMMAND "${QV_HARNESS_GXX}" ${qv_tsan_flags} "-I${PROJECT_SOURCE_DIR}" "-I${QV_SDK_CLAP_SOURCE}"
            -o "${qv_tsan_host}" "${CMAKE_CURRENT_SOURCE_DIR}/clap/ThreadSanitizerHost.cpp"
            "${CMAKE_CURRENT_SOURCE_DIR}/clap/ClapTestHost.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/clap/Xvfb.cpp"
            "${CMAKE_CURRENT_SOURCE_DIR}/clap/X11Window.cpp" ${X11_LIBRARIES} -ldl -lpthread)
  set_tests_properties(ExportedPlugin.tsan_module ExportedPlugin.tsan_host PROPERTIES
    FIXTURES_REQUIRED exported_project FIXTURES_SETUP exported_tsan TIMEOUT 300)
  add_test(NAME ExportedPlugin.tsan COMMAND "${qv_tsan_host}" "${qv_tsan_module}")
  set_tests_properties(ExportedPlugin.tsan PROPERTIES FIXTURES_REQUIRED exported_tsan
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=${CMAKE_CURRENT_SOURCE_DIR}/data/tsan-platform-libraries.supp")
endif()
