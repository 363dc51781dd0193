# Included from tests/export/CMakeLists.txt after EntrySource.cmake, whose
# compilers, flags and output folder it uses.
if(NOT QV_SYSTEM_GXX)
  return()
endif()

# A MIDI-controlled effect beside the effect and the synth; its standalone
# program builds like theirs.
set(dir "${qv_entry_dir}/midifx")
add_test(NAME EntrySource.midifx.write
  COMMAND qv_write_entry_source "${CMAKE_CURRENT_SOURCE_DIR}/data/midifx.qvproj" "${dir}/source/PluginEntry.cpp")
set_tests_properties(EntrySource.midifx.write PROPERTIES FIXTURES_SETUP entry_source_midifx)
add_test(NAME EntrySource.midifx.compile
  COMMAND "${QV_SYSTEM_GXX}" ${qv_entry_flags} ${qv_entry_sanitize} -o "${dir}/plugin" "${dir}/source/PluginEntry.cpp")
set_tests_properties(EntrySource.midifx.compile PROPERTIES FIXTURES_REQUIRED entry_source_midifx)

# The AAX and Audio Unit sections against stand-ins of their SDKs (the SDKs and
# macOS are not at hand): an effect, a synth, a MIDI-controlled effect and a
# name that needs escaping, the Audio Unit with both SDK generations. The
# Windows AAX editor compiles where a MinGW cross compiler is at hand, the
# Audio Unit's Cocoa view where clang can parse Objective-C++.
set(qv_stand_ins "${CMAKE_CURRENT_SOURCE_DIR}/stand-ins")
set(qv_format_flags -std=c++17 -Wall -Wextra -Werror -fsyntax-only)
find_program(QV_SYSTEM_CLANGXX NAMES clang++)
foreach(fixture effect synth midifx hostile bare)
  set(dir "${qv_entry_dir}/${fixture}")
  set(check "${dir}/check/PluginEntry.cpp")
  add_test(NAME EntrySource.${fixture}.prepare_formats
    COMMAND "${CMAKE_COMMAND}" "-DQV_SOURCE=${dir}/source/PluginEntry.cpp" "-DQV_OUT=${check}"
            "-DQV_EDITOR_STANDIN=${qv_stand_ins}/editor/QvEditorStandIn.h"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/PrepareFormatCheck.cmake")
  set_tests_properties(EntrySource.${fixture}.prepare_formats PROPERTIES
    FIXTURES_REQUIRED entry_source_${fixture} FIXTURES_SETUP entry_formats_${fixture})
  # The AAX section and the current Audio Unit SDK's are compiled by their
  # harness builds below.
  add_test(NAME EntrySource.${fixture}.au_classic
    COMMAND "${QV_SYSTEM_GXX}" ${qv_format_flags} -DQV_FORMAT_AU "-I${qv_stand_ins}/au-classic"
            "-I${qv_stand_ins}/au-common" "${check}")
  set(format_tests au_classic)
  if(QV_MINGW_GXX)
    add_test(NAME EntrySource.${fixture}.aax_windows
      COMMAND "${QV_MINGW_GXX}" ${qv_format_flags} -DQV_FORMAT_AAX "-I${qv_stand_ins}/aax" "${check}")
    list(APPEND format_tests aax_windows)
  endif()
  if(QV_SYSTEM_CLANGXX)
    foreach(sdk current classic)
      add_test(NAME EntrySource.${fixture}.au_view_${sdk}
        COMMAND "${CMAKE_COMMAND}" "-DQV_CLANGXX=${QV_SYSTEM_CLANGXX}" "-DQV_SOURCE=${check}"
                "-DQV_INCLUDES=-I${qv_stand_ins}/au-${sdk};-I${qv_stand_ins}/macos-editor;-I${qv_stand_ins}/au-common"
                -P "${CMAKE_CURRENT_SOURCE_DIR}/CheckAuView.cmake")
      list(APPEND format_tests au_view_${sdk})
    endforeach()
  endif()
  # The sections run against recording fakes of the stand-ins' functions.
  foreach(format aax au)
    string(TOUPPER "${format}" macro)
    set(includes "-I${qv_stand_ins}/aax")
    if(format STREQUAL "au")
      set(includes "-I${qv_stand_ins}/au-current" "-I${qv_stand_ins}/au-common")
    endif()
    add_test(NAME EntrySource.${fixture}.${format}_harness_build
      COMMAND "${QV_SYSTEM_GXX}" -std=c++17 -Wall -Wextra -Werror ${qv_entry_sanitize} -DQV_FORMAT_${macro} ${includes}
              "-I${dir}/check" -o "${dir}/${format}_harness" "${CMAKE_CURRENT_SOURCE_DIR}/FormatHarness.cpp")
    list(APPEND format_tests ${format}_harness_build)
    add_test(NAME EntrySource.${fixture}.${format}_harness COMMAND "${dir}/${format}_harness")
    set_tests_properties(EntrySource.${fixture}.${format}_harness PROPERTIES
      FIXTURES_REQUIRED entry_${format}_harness_${fixture})
    set_tests_properties(EntrySource.${fixture}.${format}_harness_build PROPERTIES
      FIXTURES_SETUP entry_${format}_harness_${fixture})
  endforeach()
  foreach(format IN LISTS format_tests)
    set_tests_properties(EntrySource.${fixture}.${format} PROPERTIES FIXTURES_REQUIRED entry_formats_${fixture})
  endforeach()

  # The VST3 section against the stand-in of the VST3 SDK, with warnings as
  # errors. An effect and a synth are also run: factory, parameters, state.
  if(fixture MATCHES "^(effect|synth)$")
    add_test(NAME EntrySource.${fixture}.vst3_harness_build
      COMMAND "${QV_SYSTEM_GXX}" -std=c++17 -Wall -Wextra -Werror ${qv_entry_sanitize} -DQV_FORMAT_VST3
              "-I${qv_stand_ins}/vst3" "-I${dir}/source" -o "${dir}/vst3_harness"
              "${CMAKE_CURRENT_SOURCE_DIR}/Vst3Harness.cpp")
    set_tests_properties(EntrySource.${fixture}.vst3_harness_build PROPERTIES
      FIXTURES_REQUIRED entry_source_${fixture} FIXTURES_SETUP entry_vst3_harness_${fixture})
    add_test(NAME EntrySource.${fixture}.vst3_harness COMMAND "${dir}/vst3_harness")
    set_tests_properties(EntrySource.${fixture}.vst3_harness PROPERTIES
      FIXTURES_REQUIRED entry_vst3_harness_${fixture})
  else()
    add_test(NAME EntrySource.${fixture}.vst3
      COMMAND "${QV_SYSTEM_GXX}" ${qv_format_flags} -DQV_FORMAT_VST3 "-I${qv_stand_ins}/vst3"
              "${dir}/source/PluginEntry.cpp")
    set_tests_properties(EntrySource.${fixture}.vst3 PROPERTIES FIXTURES_REQUIRED entry_source_${fixture})
  endif()
endforeach()

# The VST3 editor's Linux part (the host's run loop) against the same
# stand-in, where the X11 editor's headers are at hand.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(QV_ENTRY_CAIRO QUIET cairo)
endif()
if(QV_ENTRY_CAIRO_FOUND)
  add_test(NAME EntrySource.synth.vst3_x11
    COMMAND "${QV_SYSTEM_GXX}" ${qv_format_flags} -DQV_FORMAT_VST3 -DQV_EDITOR_HAS_X11 ${QV_ENTRY_CAIRO_CFLAGS}
            "-I${qv_stand_ins}/vst3" "${qv_entry_dir}/synth/source/PluginEntry.cpp")
  set_tests_properties(EntrySource.synth.vst3_x11 PROPERTIES FIXTURES_REQUIRED entry_source_synth)
endif()

# The VST3 section's Windows branches against the same stand-in.
if(QV_MINGW_GXX)
  add_test(NAME EntrySource.hostile.vst3_windows
    COMMAND "${QV_MINGW_GXX}" ${qv_format_flags} -DQV_FORMAT_VST3 "-I${qv_stand_ins}/vst3"
            "${qv_entry_dir}/hostile/source/PluginEntry.cpp")
  set_tests_properties(EntrySource.hostile.vst3_windows PROPERTIES FIXTURES_REQUIRED entry_source_hostile)
endif()

# Nothing of the AAX and Audio Unit sections reaches another format's build.
set(qv_aax_section ${QV_ENTRY_TEMPLATE_PATHS})
list(FILTER qv_aax_section INCLUDE REGEX "/80-Aax\\.cpp\\.in$")
set(qv_au_section ${QV_ENTRY_TEMPLATE_PATHS})
list(FILTER qv_au_section INCLUDE REGEX "/85-AudioUnit\\.cpp\\.in$")
foreach(case "aax;${qv_aax_section};NONE,STANDALONE,CLAP,VST3,AU" "au;${qv_au_section};NONE,STANDALONE,CLAP,VST3,AAX")
  list(GET case 0 name)
  list(GET case 1 section)
  list(GET case 2 formats)
  string(REPLACE "," ";" formats "${formats}")
  add_test(NAME EntrySource.${name}_section_isolated
    COMMAND "${CMAKE_COMMAND}" "-DQV_CXX=${QV_SYSTEM_GXX}" "-DQV_SECTIONS=${section}" "-DQV_FORMATS=${formats}"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/CheckSectionIsolation.cmake")
endforeach()
