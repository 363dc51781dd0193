# Stands in for the plug-in helper: writes what the exported lists hand to
# qv_add_plugin into "recorded" in the build folder, one file per keyword,
# so that a test can compare each value byte for byte.
set(QV_RECORDED_KEYWORDS
  PLUGIN_NAME VENDOR VERSION BUNDLE_ID UNIQUE_ID DESCRIPTION COPYRIGHT WEBSITE EMAIL MANUFACTURER_CODE
  AU_EXPORT_PREFIX AU_MAIN_TYPE AU_SUBTYPE VST3_CATEGORY AAX_CATEGORY AAX_MANUFACTURER_ID AAX_PRODUCT_ID
  LV2_URI NUM_INPUTS NUM_OUTPUTS CHANNEL_LAYOUT IS_SYNTH MIDI_INPUT MIDI_OUTPUT MIDI_INPUTS MIDI_OUTPUTS
  LATENCY_SAMPLES TAIL_SAMPLES CLAP_FEATURES TEAM_ID MIN_MACOS MIN_WINDOWS SUPPORTS_PRESETS)

function(qv_add_plugin target)
  # PARSE_ARGV keeps a ";" inside a value instead of splitting at it.
  cmake_parse_arguments(PARSE_ARGV 1 QV "" "${QV_RECORDED_KEYWORDS}" "SOURCES;FORMATS")
  set(dir "${CMAKE_BINARY_DIR}/recorded")
  file(MAKE_DIRECTORY "${dir}")
  foreach(keyword IN LISTS QV_RECORDED_KEYWORDS)
    file(WRITE "${dir}/${keyword}" "${QV_${keyword}}")
  endforeach()
  list(JOIN QV_FORMATS " " formats)
  file(WRITE "${dir}/FORMATS" "${formats}")
  file(WRITE "${dir}/SOURCES" "${QV_SOURCES}")
  file(WRITE "${dir}/UNPARSED" "${QV_UNPARSED_ARGUMENTS}")
  file(WRITE "${dir}/TARGET" "${target}")
  file(WRITE "${dir}/PROJECT_NAME" "${PROJECT_NAME}")
  file(WRITE "${dir}/PROJECT_VERSION" "${PROJECT_VERSION}")
  file(WRITE "${dir}/QV_CLAP_INCLUDE_DIR" "${QV_CLAP_INCLUDE_DIR}")
  file(WRITE "${dir}/QV_VST3_SDK_DIR" "${QV_VST3_SDK_DIR}")
  file(WRITE "${dir}/CMAKE_BUILD_TYPE" "${CMAKE_BUILD_TYPE}")
endfunction()
