# QVPlugin: builds an exported Quorvel plug-in project.
#
#   include(QVPlugin)
#   qv_add_plugin(<target> SOURCES <files> PLUGIN_NAME <name> ... FORMATS <tokens>)
#
# The entry source is compiled once per format with that format's macro
# (QV_FORMAT_STANDALONE, QV_FORMAT_CLAP, QV_FORMAT_VST3, QV_FORMAT_AAX,
# QV_FORMAT_AU). Products go to <build>/bundles, named after the plug-in:
#   <name>             standalone console program (always)
#   <name>.clap        CLAP module (always, needs the CLAP headers)
#   <name>.vst3/       VST3 bundle, when QV_VST3_SDK_DIR names an SDK
#   <name>.aaxplugin/  AAX bundle, Windows and macOS, with QV_AAX_SDK_DIR
#   <name>.component/  Audio Unit v2, macOS, with QV_AU_SDK_DIR
#
# Cache variables (or environment variables of the same name):
#   QV_CLAP_INCLUDE_DIR  CLAP headers when the project has no third_party/clap/include
#   QV_VST3_SDK_DIR, QV_AAX_SDK_DIR, QV_AU_SDK_DIR
#   QV_SIGN_WINDOWS_CERT, QV_SIGN_WINDOWS_TIMESTAMP_URL      (Authenticode)
#   QV_SIGN_IDENTITY, QV_SIGN_NOTARIZE, QV_NOTARY_PROFILE,
#   QV_NOTARY_APPLE_ID, QV_NOTARY_TEAM_ID                    (macOS; the notary
#   password is read from the environment variable QV_NOTARY_PASSWORD at build
#   time, so it is never written into the build files)
include_guard(GLOBAL)
cmake_minimum_required(VERSION 3.25)

set(QV_PLUGIN_MODULE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# The notarization step, written into the build folder when needed: the
# export copies this one file only. The password of the Apple ID form comes
# from the environment variable QV_NOTARY_PASSWORD at build time, so it never
# stands in a build file or a command log.
set(QV_NOTARIZE_SCRIPT [==[
if(NOT QV_BUNDLE OR NOT EXISTS "${QV_BUNDLE}")
  message(FATAL_ERROR "notarize: no bundle at '${QV_BUNDLE}'")
endif()
get_filename_component(name "${QV_BUNDLE}" NAME)
set(archive "${QV_BUNDLE}.notarize.zip")
execute_process(COMMAND ditto -c -k --keepParent "${QV_BUNDLE}" "${archive}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "notarize: cannot archive ${name}")
endif()

if(QV_NOTARY_PROFILE)
  set(credentials --keychain-profile "${QV_NOTARY_PROFILE}")
elseif(QV_NOTARY_APPLE_ID AND QV_NOTARY_TEAM_ID AND DEFINED ENV{QV_NOTARY_PASSWORD})
  set(credentials --apple-id "${QV_NOTARY_APPLE_ID}" --team-id "${QV_NOTARY_TEAM_ID}"
      --password "$ENV{QV_NOTARY_PASSWORD}")
else()
  file(REMOVE "${archive}")
  message(FATAL_ERROR "notarize: set QV_NOTARY_PROFILE, or QV_NOTARY_APPLE_ID and QV_NOTARY_TEAM_ID "
                      "with the environment variable QV_NOTARY_PASSWORD")
endif()
execute_process(COMMAND xcrun notarytool submit "${archive}" ${credentials} --wait RESULT_VARIABLE status)
file(REMOVE "${archive}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "notarize: submitting ${name} failed")
endif()
execute_process(COMMAND xcrun stapler staple "${QV_BUNDLE}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "notarize: stapling ${name} failed")
endif()
]==])

set(QV_PLUGIN_KEYWORDS
  PLUGIN_NAME VENDOR VERSION BUNDLE_ID UNIQUE_ID DESCRIPTION COPYRIGHT WEBSITE EMAIL MANUFACTURER_CODE
  AU_EXPORT_PREFIX AU_MAIN_TYPE AU_SUBTYPE VST3_CATEGORY AAX_CATEGORY AAX_MANUFACTURER_ID AAX_PRODUCT_ID
  LV2_URI NUM_INPUTS NUM_OUTPUTS CHANNEL_LAYOUT IS_SYNTH MIDI_INPUT MIDI_OUTPUT MIDI_INPUTS MIDI_OUTPUTS
  LATENCY_SAMPLES TAIL_SAMPLES CLAP_FEATURES TEAM_ID MIN_MACOS MIN_WINDOWS SUPPORTS_PRESETS)

# A setting from the cache, else from the environment.
function(_qv_setting out name)
  if(DEFINED ${name} AND NOT "${${name}}" STREQUAL "")
    set(${out} "${${name}}" PARENT_SCOPE)
  elseif(DEFINED ENV{${name}})
    set(${out} "$ENV{${name}}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The plug-in name as one file-name element: trimmed, leading dots (which
# hide a file) dropped with the blanks between them, the characters some file
# system refuses and the control characters replaced by "_", "Untitled" when
# nothing is left. The designer forms the same names for the build guide.
function(_qv_file_name_element out name)
  string(STRIP "${name}" trimmed)
  string(ASCII 11 12 verticalAndFeed)
  string(REGEX MATCH "^[. \t\r\n${verticalAndFeed}]+" lead "${trimmed}")
  string(LENGTH "${lead}" leadLength)
  string(SUBSTRING "${trimmed}" ${leadLength} -1 trimmed)
  string(REGEX REPLACE "[\\/:*?\"<>|]" "_" element "${trimmed}")
  string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 127 controls)
  string(REGEX REPLACE "[${controls}]" "_" element "${element}")
  if(element STREQUAL "")
    set(element "Untitled")
  endif()
  set(${out} "${element}" PARENT_SCOPE)
endfunction()

# The suffix of the editor's window and Objective-C class names: the plug-in
# id in identifier characters and a hash of it, so that two plug-ins loaded in
# one host never share or unregister each other's classes.
function(_qv_class_suffix out id)
  string(MAKE_C_IDENTIFIER "${id}" ident)
  string(MD5 hash "${id}")
  string(SUBSTRING "${hash}" 0 8 hash)
  set(${out} "${ident}_${hash}" PARENT_SCOPE)
endfunction()

# Every config writes to the same folder: a generator expression keeps
# multi-config generators from adding a per-config folder.
function(_qv_output_dir target kind dir)
  set_target_properties(${target} PROPERTIES ${kind}_OUTPUT_DIRECTORY "$<1:${dir}>")
endfunction()

function(_qv_editor_platform target)
  if(WIN32)
    target_link_libraries(${target} PRIVATE user32 gdi32 gdiplus ole32)
  elseif(APPLE)
    target_link_libraries(${target} PRIVATE "-framework Cocoa" "-framework CoreGraphics" "-framework CoreText"
                                            "-framework ImageIO" "-framework CoreServices")
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    if(QV_EDITOR_X11_FOUND)
      target_compile_definitions(${target} PRIVATE QV_EDITOR_HAS_X11=1)
      target_include_directories(${target} SYSTEM PRIVATE ${QV_X11_INCLUDE_DIR} ${QV_CAIRO_INCLUDE_DIRS})
      target_link_libraries(${target} PRIVATE ${QV_X11_LIBRARIES} ${QV_CAIRO_LINK_LIBRARIES})
    endif()
    target_link_libraries(${target} PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
  endif()
endfunction()

function(_qv_find_editor_libraries)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
  endif()
  # Imported targets do not outlive a configure run; the cached results do.
  # A search that failed runs again, so installing the libraries the warning
  # names is all it takes.
  find_package(Threads REQUIRED)
  if(QV_EDITOR_X11_FOUND)
    return()
  endif()
  find_package(X11 QUIET)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(QV_CAIRO QUIET cairo)
  endif()
  if(X11_FOUND AND QV_CAIRO_FOUND)
    set(QV_EDITOR_X11_FOUND TRUE CACHE INTERNAL "X11 and cairo were found for the Linux editor")
    message(STATUS "QVPlugin: Linux editor with X11 and cairo")
  else()
    set(QV_EDITOR_X11_FOUND FALSE CACHE INTERNAL "X11 and cairo were found for the Linux editor")
    message(WARNING "QVPlugin: X11 or cairo not found (install libx11-dev and libcairo2-dev); "
                    "the editor is a stub and hosts show generic controls")
  endif()
  set(QV_X11_INCLUDE_DIR "${X11_INCLUDE_DIR}" CACHE INTERNAL "")
  set(QV_X11_LIBRARIES "${X11_LIBRARIES}" CACHE INTERNAL "")
  set(QV_CAIRO_INCLUDE_DIRS "${QV_CAIRO_INCLUDE_DIRS}" CACHE INTERNAL "")
  set(QV_CAIRO_LINK_LIBRARIES "${QV_CAIRO_LINK_LIBRARIES}" CACHE INTERNAL "")
endfunction()

# One compilation of the entry source for one format.
function(_qv_format_target target type format)
  if(type STREQUAL "EXECUTABLE")
    add_executable(${target} ${QV_ARG_SOURCES})
  else()
    add_library(${target} MODULE ${QV_ARG_SOURCES})
    set_target_properties(${target} PROPERTIES PREFIX "" C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                               OBJCXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
  target_compile_features(${target} PRIVATE cxx_std_17)
  target_compile_definitions(${target} PRIVATE QV_FORMAT_${format}=1 QV_EDITOR_CLASS_SUFFIX=${QV_CLASS_SUFFIX})
  _qv_editor_platform(${target})
  if(NOT type STREQUAL "EXECUTABLE" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # A plug-in that leaves a symbol undefined fails when the host loads it,
    # not here; make the link say so.
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()

function(_qv_sign target path)
  _qv_setting(cert QV_SIGN_WINDOWS_CERT)
  _qv_setting(identity QV_SIGN_IDENTITY)
  if(WIN32 AND NOT cert STREQUAL "")
    _qv_setting(url QV_SIGN_WINDOWS_TIMESTAMP_URL)
    if(url STREQUAL "")
      set(url "http://timestamp.digicert.com")
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND signtool sign /sha1 "${cert}" /fd SHA256 /tr "${url}" /td SHA256 "${path}"
      COMMENT "Signing ${path}" VERBATIM)
  elseif(APPLE AND NOT identity STREQUAL "")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND codesign --force --options runtime --timestamp --sign "${identity}" "${path}"
      COMMENT "Signing ${path}" VERBATIM)
    _qv_setting(notarize QV_SIGN_NOTARIZE)
    if(notarize)
      _qv_setting(profile QV_NOTARY_PROFILE)
      _qv_setting(appleId QV_NOTARY_APPLE_ID)
      _qv_setting(teamId QV_NOTARY_TEAM_ID)
      if(DEFINED QV_NOTARY_PASSWORD)
        message(WARNING "QVPlugin: QV_NOTARY_PASSWORD is not read from the cache, where it would stay in the "
                        "clear; set the environment variable QV_NOTARY_PASSWORD when building instead")
      endif()
      set(script "${CMAKE_BINARY_DIR}/qv/QVNotarize.cmake")
      file(WRITE "${script}" "${QV_NOTARIZE_SCRIPT}")
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" "-DQV_BUNDLE=${path}" "-DQV_NOTARY_PROFILE=${profile}"
                "-DQV_NOTARY_APPLE_ID=${appleId}" "-DQV_NOTARY_TEAM_ID=${teamId}"
                -P "${script}"
        COMMENT "Notarizing ${path}" VERBATIM)
    endif()
  endif()
endfunction()

function(_qv_find_clap_headers out)
  set(candidates "${CMAKE_CURRENT_SOURCE_DIR}/third_party/clap/include")
  _qv_setting(fromSetting QV_CLAP_INCLUDE_DIR)
  if(NOT fromSetting STREQUAL "")
    list(APPEND candidates "${fromSetting}")
  endif()
  # Beside the helper in an installation prefix (lib/cmake/qv -> include).
  list(APPEND candidates "${QV_PLUGIN_MODULE_DIR}/../../../include")
  foreach(dir IN LISTS candidates)
    if(EXISTS "${dir}/clap/clap.h")
      get_filename_component(dir "${dir}" ABSOLUTE)
      set(${out} "${dir}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(_qv_add_clap target)
  _qv_find_clap_headers(clapInclude)
  if(clapInclude STREQUAL "")
    message(WARNING "QVPlugin: no CLAP headers in third_party/clap/include and QV_CLAP_INCLUDE_DIR names "
                    "none; skipping .clap")
    return()
  endif()
  set(t ${target}_clap)
  _qv_format_target(${t} MODULE CLAP)
  target_include_directories(${t} SYSTEM PRIVATE "${clapInclude}")
  set_target_properties(${t} PROPERTIES OUTPUT_NAME "${QV_FILE_NAME}")
  if(APPLE)
    set_target_properties(${t} PROPERTIES BUNDLE TRUE BUNDLE_EXTENSION clap
      MACOSX_BUNDLE_GUI_IDENTIFIER "${QV_PLIST_BUNDLE_ID}" MACOSX_BUNDLE_BUNDLE_NAME "${QV_PLIST_PLUGIN_NAME}"
      MACOSX_BUNDLE_BUNDLE_VERSION "${QV_PLIST_VERSION}" MACOSX_BUNDLE_SHORT_VERSION_STRING "${QV_PLIST_VERSION}")
    _qv_output_dir(${t} LIBRARY "${QV_BUNDLES}")
    _qv_sign(${t} "${QV_BUNDLES}/${QV_FILE_NAME}.clap")
  else()
    set_target_properties(${t} PROPERTIES SUFFIX ".clap")
    _qv_output_dir(${t} LIBRARY "${QV_BUNDLES}")
    _qv_output_dir(${t} RUNTIME "${QV_BUNDLES}")
    _qv_sign(${t} "${QV_BUNDLES}/${QV_FILE_NAME}.clap")
  endif()
endfunction()

function(_qv_vst3_arch out)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" cpu)
  if(cpu MATCHES "^(x86_64|amd64|x64)$")
    set(arch x86_64)
  elseif(cpu MATCHES "^(aarch64|arm64)$")
    set(arch aarch64)
  elseif(cpu MATCHES "^(i.86|x86)$")
    set(arch i386)
  else()
    set(arch "${cpu}")
  endif()
  set(${out} "${arch}" PARENT_SCOPE)
endfunction()

# The SDK's own sources that a single-component effect needs, built once per
# project into a static library.
function(_qv_vst3_sdk_library sdk)
  if(TARGET qv_vst3_sdk)
    return()
  endif()
  set(sources
    base/source/baseiids.cpp base/source/fbuffer.cpp base/source/fdebug.cpp base/source/fdynlib.cpp
    base/source/fobject.cpp base/source/fstreamer.cpp base/source/fstring.cpp base/source/timer.cpp
    base/source/updatehandler.cpp base/thread/source/flock.cpp base/thread/source/fcondition.cpp
    pluginterfaces/base/conststringtable.cpp pluginterfaces/base/coreiids.cpp pluginterfaces/base/funknown.cpp
    pluginterfaces/base/ustring.cpp
    public.sdk/source/common/commoniids.cpp public.sdk/source/common/memorystream.cpp
    public.sdk/source/common/pluginview.cpp
    public.sdk/source/main/pluginfactory.cpp public.sdk/source/main/moduleinit.cpp
    public.sdk/source/vst/vstinitiids.cpp public.sdk/source/vst/vstbus.cpp
    public.sdk/source/vst/vstcomponentbase.cpp public.sdk/source/vst/vstparameters.cpp
    public.sdk/source/vst/vstsinglecomponenteffect.cpp public.sdk/source/vst/vstnoteexpressiontypes.cpp
    public.sdk/source/vst/vsteditcontroller.cpp public.sdk/source/vst/vstpresetfile.cpp)
  set(present)
  foreach(source IN LISTS sources)
    if(EXISTS "${sdk}/${source}")
      list(APPEND present "${sdk}/${source}")
    endif()
  endforeach()
  add_library(qv_vst3_sdk STATIC ${present})
  set_target_properties(qv_vst3_sdk PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                               VISIBILITY_INLINES_HIDDEN ON)
  target_compile_features(qv_vst3_sdk PUBLIC cxx_std_17)
  target_include_directories(qv_vst3_sdk SYSTEM PUBLIC "${sdk}")
  target_compile_definitions(qv_vst3_sdk PUBLIC $<IF:$<CONFIG:Debug>,DEVELOPMENT=1,RELEASE=1>)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(Threads REQUIRED)
    target_link_libraries(qv_vst3_sdk PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
  elseif(APPLE)
    target_link_libraries(qv_vst3_sdk PUBLIC "-framework CoreFoundation")
  endif()
  if(NOT MSVC)
    target_compile_options(qv_vst3_sdk PRIVATE -w)
  endif()
endfunction()

function(_qv_add_vst3 target)
  _qv_setting(sdk QV_VST3_SDK_DIR)
  if(sdk STREQUAL "" OR NOT EXISTS "${sdk}/pluginterfaces/vst/ivstcomponent.h"
     OR NOT EXISTS "${sdk}/public.sdk/source/vst/vstsinglecomponenteffect.cpp")
    if(sdk STREQUAL "")
      message(WARNING "QVPlugin: QV_VST3_SDK_DIR is not set; skipping .vst3")
    else()
      message(WARNING "QVPlugin: QV_VST3_SDK_DIR (${sdk}) holds no VST3 SDK; skipping .vst3")
    endif()
    return()
  endif()
  get_filename_component(sdk "${sdk}" ABSOLUTE)
  _qv_vst3_sdk_library("${sdk}")
  set(t ${target}_vst3)
  _qv_format_target(${t} MODULE VST3)
  target_link_libraries(${t} PRIVATE qv_vst3_sdk)
  # The module's load and unload entries: nothing refers to them, so they
  # would stay behind in a static library.
  if(WIN32)
    set(moduleMain "${sdk}/public.sdk/source/main/dllmain.cpp")
  elseif(APPLE)
    set(moduleMain "${sdk}/public.sdk/source/main/macmain.cpp")
  else()
    set(moduleMain "${sdk}/public.sdk/source/main/linuxmain.cpp")
  endif()
  target_sources(${t} PRIVATE "${moduleMain}")
  set_source_files_properties("${moduleMain}" TARGET_DIRECTORY ${t} PROPERTIES COMPILE_OPTIONS "$<$<NOT:$<CXX_COMPILER_ID:MSVC>>:-w>")
  set_target_properties(${t} PROPERTIES OUTPUT_NAME "${QV_FILE_NAME}")
  set(bundle "${QV_BUNDLES}/${QV_FILE_NAME}.vst3")
  _qv_vst3_arch(arch)
  if(APPLE)
    set_target_properties(${t} PROPERTIES BUNDLE TRUE BUNDLE_EXTENSION vst3
      MACOSX_BUNDLE_GUI_IDENTIFIER "${QV_PLIST_BUNDLE_ID}" MACOSX_BUNDLE_BUNDLE_NAME "${QV_PLIST_PLUGIN_NAME}"
      MACOSX_BUNDLE_BUNDLE_VERSION "${QV_PLIST_VERSION}" MACOSX_BUNDLE_SHORT_VERSION_STRING "${QV_PLIST_VERSION}")
    _qv_output_dir(${t} LIBRARY "${QV_BUNDLES}")
  elseif(WIN32)
    set_target_properties(${t} PROPERTIES SUFFIX ".vst3")
    _qv_output_dir(${t} LIBRARY "${bundle}/Contents/${arch}-win")
    _qv_output_dir(${t} RUNTIME "${bundle}/Contents/${arch}-win")
  else()
    set_target_properties(${t} PROPERTIES SUFFIX ".so")
    _qv_output_dir(${t} LIBRARY "${bundle}/Contents/${arch}-linux")
  endif()
  _qv_vst3_module_info(${t} "${bundle}")
  _qv_sign(${t} "${bundle}")
endfunction()

# Writes Contents/Resources/moduleinfo.json, which hosts read instead of
# loading the module to list its class. The class id and the sub-categories
# are the ones the entry source's factory declares.
function(_qv_vst3_module_info target bundle)
  list(GET QV_ARG_SOURCES 0 source)
  if(NOT IS_ABSOLUTE "${source}")
    set(source "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
  endif()
  file(STRINGS "${source}" uidLine REGEX "kProcessorUID\\(" LIMIT_COUNT 1)
  string(REGEX MATCHALL "0x[0-9A-Fa-f]+" words "${uidLine}")
  list(LENGTH words count)
  if(NOT count EQUAL 4)
    message(WARNING "QVPlugin: no class id found in ${source}; the .vst3 bundle gets no moduleinfo.json")
    return()
  endif()
  set(cid "")
  foreach(word IN LISTS words)
    string(SUBSTRING "${word}" 2 -1 hex)
    string(TOUPPER "${hex}" hex)
    string(LENGTH "${hex}" length)
    while(length LESS 8)
      string(PREPEND hex "0")
      math(EXPR length "${length} + 1")
    endwhile()
    string(APPEND cid "${hex}")
  endforeach()
  _qv_json_string(name "${QV_ARG_PLUGIN_NAME}")
  _qv_json_string(vendor "${QV_ARG_VENDOR}")
  _qv_json_string(version "${QV_VERSION}")
  _qv_json_string(url "${QV_ARG_WEBSITE}")
  _qv_json_string(email "${QV_ARG_EMAIL}")
  file(STRINGS "${source}" categoryLine REGEX [[kVst3SubCategories = "]] LIMIT_COUNT 1)
  if(categoryLine MATCHES [[kVst3SubCategories = "([^"]*)"]])
    set(categories "${CMAKE_MATCH_1}")
  else()
    # A source from before the factory named them: the exported lists join
    # category paths with ";", the SDK sub-categories with "|".
    string(REPLACE ";" "|" categories "${QV_ARG_VST3_CATEGORY}")
  endif()
  string(REPLACE "|" ";" categoryList "${categories}")
  list(REMOVE_DUPLICATES categoryList)
  set(subCategories "")
  foreach(category IN LISTS categoryList)
    if(NOT category STREQUAL "")
      _qv_json_string(quoted "${category}")
      if(NOT subCategories STREQUAL "")
        string(APPEND subCategories ", ")
      endif()
      string(APPEND subCategories "${quoted}")
    endif()
  endforeach()
  set(text "{\n  \"Name\": ${name},\n  \"Version\": ${version},\n  \"Factory Info\": {\n")
  string(APPEND text "    \"Vendor\": ${vendor},\n    \"URL\": ${url},\n    \"E-Mail\": ${email},\n")
  string(APPEND text "    \"Flags\": {\n      \"Unicode\": true,\n      \"Classes Discardable\": false,\n")
  string(APPEND text "      \"Component Non Discardable\": false\n    }\n  },\n")
  string(APPEND text "  \"Compatibility\": [],\n  \"Classes\": [\n    {\n      \"CID\": \"${cid}\",\n")
  string(APPEND text "      \"Category\": \"Audio Module Class\",\n      \"Name\": ${name},\n")
  string(APPEND text "      \"Vendor\": ${vendor},\n      \"Version\": ${version},\n")
  string(APPEND text "      \"SDKVersion\": \"VST 3\",\n      \"Sub Categories\": [${subCategories}],\n")
  string(APPEND text "      \"Class Flags\": 0,\n      \"Cardinality\": 2147483647,\n      \"Snapshots\": []\n")
  string(APPEND text "    }\n  ]\n}\n")
  # Written as it stands: file(GENERATE) would take a "$<" of a name or an
  # address for a generator expression.
  file(WRITE "${bundle}/Contents/Resources/moduleinfo.json" "${text}")
endfunction()

# A JSON string literal of the text.
function(_qv_json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(_qv_add_aax target)
  if(NOT WIN32 AND NOT APPLE)
    message(STATUS "QVPlugin: AAX builds only on Windows and macOS; skipping .aaxplugin")
    return()
  endif()
  _qv_setting(sdk QV_AAX_SDK_DIR)
  if(sdk STREQUAL "" OR NOT EXISTS "${sdk}/Interfaces/AAX.h")
    message(WARNING "QVPlugin: QV_AAX_SDK_DIR does not name an AAX SDK (Interfaces/AAX.h); skipping .aaxplugin")
    return()
  endif()
  get_filename_component(sdk "${sdk}" ABSOLUTE)
  if(NOT TARGET AAXLibrary)
    if(NOT EXISTS "${sdk}/CMakeLists.txt")
      message(WARNING "QVPlugin: the AAX SDK at ${sdk} has no CMakeLists.txt to build its library; "
                      "skipping .aaxplugin")
      return()
    endif()
    add_subdirectory("${sdk}" "${CMAKE_BINARY_DIR}/aax-sdk" EXCLUDE_FROM_ALL)
  endif()
  if(NOT TARGET AAXLibrary)
    message(WARNING "QVPlugin: the AAX SDK at ${sdk} defines no AAXLibrary target; skipping .aaxplugin")
    return()
  endif()
  set(t ${target}_aax)
  _qv_format_target(${t} MODULE AAX)
  target_include_directories(${t} SYSTEM PRIVATE "${sdk}/Interfaces" "${sdk}/Interfaces/ACF")
  target_link_libraries(${t} PRIVATE AAXLibrary)
  set(bundle "${QV_BUNDLES}/${QV_FILE_NAME}.aaxplugin")
  set_target_properties(${t} PROPERTIES OUTPUT_NAME "${QV_FILE_NAME}")
  set(pages "${CMAKE_CURRENT_SOURCE_DIR}/source/${QV_FILE_NAME}Pages.xml")
  if(WIN32)
    set_target_properties(${t} PROPERTIES SUFFIX ".aaxplugin")
    _qv_output_dir(${t} RUNTIME "${bundle}/Contents/x64")
    _qv_output_dir(${t} LIBRARY "${bundle}/Contents/x64")
    if(EXISTS "${pages}")
      configure_file("${pages}" "${bundle}/Contents/Resources/${QV_FILE_NAME}Pages.xml" COPYONLY)
    endif()
    _qv_sign(${t} "${bundle}/Contents/x64/${QV_FILE_NAME}.aaxplugin")
  else()
    set_target_properties(${t} PROPERTIES BUNDLE TRUE BUNDLE_EXTENSION aaxplugin
      MACOSX_BUNDLE_GUI_IDENTIFIER "${QV_PLIST_BUNDLE_ID}" MACOSX_BUNDLE_BUNDLE_NAME "${QV_PLIST_PLUGIN_NAME}")
    _qv_output_dir(${t} LIBRARY "${QV_BUNDLES}")
    if(EXISTS "${pages}")
      target_sources(${t} PRIVATE "${pages}")
      set_source_files_properties("${pages}" PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
    endif()
    _qv_sign(${t} "${bundle}")
  endif()
endfunction()

# The four-character code of an Audio Unit main type.
function(_qv_au_type out mainType)
  if(mainType MATCHES "MusicDevice|aumu")
    set(code aumu)
  elseif(mainType MATCHES "MusicEffect|aumf")
    set(code aumf)
  elseif(mainType MATCHES "Generator|augn")
    set(code augn)
  elseif(QV_ARG_IS_SYNTH)
    set(code aumu)
  elseif(QV_ARG_MIDI_INPUT)
    set(code aumf)
  else()
    set(code aufx)
  endif()
  set(${out} "${code}" PARENT_SCOPE)
endfunction()

function(_qv_add_au target)
  if(NOT APPLE)
    message(STATUS "QVPlugin: Audio Units build only on macOS; skipping .component")
    return()
  endif()
  _qv_setting(sdk QV_AU_SDK_DIR)
  # The current AudioUnitSDK keeps its headers in include/AudioUnitSDK; the
  # classic one, with AUMusicDeviceBase.h, in the folders of AUPublic and
  # PublicUtility, which its sources include without a folder.
  set(classic "")
  if(NOT sdk STREQUAL "" AND NOT EXISTS "${sdk}/include/AudioUnitSDK")
    file(GLOB_RECURSE classic "${sdk}/AUMusicDeviceBase.h")
  endif()
  if(NOT sdk STREQUAL "" AND EXISTS "${sdk}/include/AudioUnitSDK")
    get_filename_component(sdk "${sdk}" ABSOLUTE)
    file(GLOB auSources "${sdk}/src/AudioUnitSDK/*.cpp")
    set(auIncludes "${sdk}/include")
  elseif(classic)
    get_filename_component(sdk "${sdk}" ABSOLUTE)
    file(GLOB_RECURSE auSources "${sdk}/AUPublic/*.cpp")
    foreach(utility CAAudioChannelLayout CAAUMIDIMap CAAUMIDIMapManager CAMutex CAStreamBasicDescription
                    CAVectorUnit CAHostTimeBase CADebugger CAAUParameter)
      if(EXISTS "${sdk}/PublicUtility/${utility}.cpp")
        list(APPEND auSources "${sdk}/PublicUtility/${utility}.cpp")
      endif()
    endforeach()
    file(GLOB_RECURSE auHeaders "${sdk}/*.h")
    set(auIncludes)
    foreach(header IN LISTS auHeaders)
      get_filename_component(folder "${header}" DIRECTORY)
      list(APPEND auIncludes "${folder}")
    endforeach()
    list(REMOVE_DUPLICATES auIncludes)
  else()
    message(STATUS "QVPlugin: QV_AU_SDK_DIR does not name the AudioUnitSDK (include/AudioUnitSDK, or the "
                   "classic AUPublic folder); skipping .component")
    return()
  endif()
  set(t ${target}_au)
  _qv_format_target(${t} MODULE AU)
  target_sources(${t} PRIVATE ${auSources})
  target_include_directories(${t} SYSTEM PRIVATE ${auIncludes})
  target_link_libraries(${t} PRIVATE "-framework AudioToolbox" "-framework CoreAudio" "-framework CoreFoundation"
                                     "-framework AudioUnit")
  _qv_au_type(type "${QV_ARG_AU_MAIN_TYPE}")
  _qv_plist_text(name "${QV_ARG_VENDOR}: ${QV_ARG_PLUGIN_NAME}")
  _qv_plist_text(description "${QV_ARG_DESCRIPTION}")
  _qv_plist_text(bundleId "${QV_ARG_BUNDLE_ID}")
  _qv_plist_text(manufacturer "${QV_ARG_MANUFACTURER_CODE}")
  _qv_plist_text(subtype "${QV_ARG_AU_SUBTYPE}")
  _qv_plist_text(version "${QV_VERSION}")
  _qv_plist_text(executable "${QV_FILE_NAME}")
  # An Audio Unit version is 0xMMMMmmbb.
  string(REGEX MATCHALL "[0-9]+" parts "${QV_VERSION}.0.0.0")
  list(GET parts 0 major)
  list(GET parts 1 minor)
  list(GET parts 2 patch)
  math(EXPR auVersion "(${major} << 16) | ((${minor} & 255) << 8) | (${patch} & 255)")
  set(plist "${CMAKE_CURRENT_BINARY_DIR}/${t}-Info.plist")
  file(WRITE "${plist}" "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<dict>
  <key>CFBundleExecutable</key><string>${executable}</string>
  <key>CFBundleIdentifier</key><string>${bundleId}</string>
  <key>CFBundlePackageType</key><string>BNDL</string>
  <key>CFBundleShortVersionString</key><string>${version}</string>
  <key>CFBundleVersion</key><string>${version}</string>
  <key>NSPrincipalClass</key><string>QvAUViewFactory_${QV_CLASS_SUFFIX}</string>
  <key>AudioComponents</key>
  <array>
    <dict>
      <key>name</key><string>${name}</string>
      <key>description</key><string>${description}</string>
      <key>factoryFunction</key><string>QvAUFactory</string>
      <key>manufacturer</key><string>${manufacturer}</string>
      <key>subtype</key><string>${subtype}</string>
      <key>type</key><string>${type}</string>
      <key>version</key><integer>${auVersion}</integer>
      <key>sandboxSafe</key><true/>
    </dict>
  </array>
</dict>
</plist>
")
  set_target_properties(${t} PROPERTIES BUNDLE TRUE BUNDLE_EXTENSION component OUTPUT_NAME "${QV_FILE_NAME}"
                                        MACOSX_BUNDLE_INFO_PLIST "${plist}")
  _qv_output_dir(${t} LIBRARY "${QV_BUNDLES}")
  _qv_sign(${t} "${QV_BUNDLES}/${QV_FILE_NAME}.component")
endfunction()

# Text for inside a property-list element. CMake configures every bundle's
# Info.plist as a template, so "$" and "@" are written as character
# references too: a name holding "${X}" or "@X@" then stays as it is.
function(_qv_plist_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "$" "&#36;" text "${text}")
  string(REPLACE "@" "&#64;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(qv_add_plugin target)
  # PARSE_ARGV keeps a ";" inside a value (the VST3 categories) in one piece.
  cmake_parse_arguments(PARSE_ARGV 1 QV_ARG "" "${QV_PLUGIN_KEYWORDS}" "SOURCES;FORMATS")
  if(NOT QV_ARG_SOURCES)
    message(FATAL_ERROR "qv_add_plugin(${target}): SOURCES names no entry source")
  endif()
  # A plug-in name with blanks arrives as several words before the keywords.
  foreach(word IN LISTS QV_ARG_UNPARSED_ARGUMENTS)
    string(APPEND target "_${word}")
  endforeach()
  foreach(keyword IN LISTS QV_PLUGIN_KEYWORDS)
    if(NOT DEFINED QV_ARG_${keyword})
      set(QV_ARG_${keyword} "")
    endif()
  endforeach()
  # Targets are named after the lowered plug-in name, which may hold blanks.
  string(REGEX REPLACE "[^A-Za-z0-9_.+-]" "_" target "${target}")
  if(target STREQUAL "")
    set(target plugin)
  endif()
  if(QV_ARG_PLUGIN_NAME STREQUAL "")
    set(QV_ARG_PLUGIN_NAME "${PROJECT_NAME}")
  endif()
  set(QV_VERSION "${QV_ARG_VERSION}")
  if(QV_VERSION STREQUAL "")
    set(QV_VERSION "1.0.0")
  endif()
  _qv_file_name_element(QV_FILE_NAME "${QV_ARG_PLUGIN_NAME}")
  # The bundles' Info.plist texts, escaped for the property list.
  _qv_plist_text(QV_PLIST_PLUGIN_NAME "${QV_ARG_PLUGIN_NAME}")
  _qv_plist_text(QV_PLIST_BUNDLE_ID "${QV_ARG_BUNDLE_ID}")
  _qv_plist_text(QV_PLIST_VERSION "${QV_VERSION}")
  _qv_class_suffix(QV_CLASS_SUFFIX "${QV_ARG_BUNDLE_ID}")
  set(QV_BUNDLES "${CMAKE_BINARY_DIR}/bundles")
  _qv_find_editor_libraries()

  if(APPLE)
    # The editor's NSView glue is Objective-C++; compile a source that holds
    # it as such.
    foreach(source IN LISTS QV_ARG_SOURCES)
      file(STRINGS "${source}" objc REGEX "^@interface" LIMIT_COUNT 1)
      if(objc)
        set_source_files_properties("${source}" PROPERTIES LANGUAGE OBJCXX)
      endif()
    endforeach()
  endif()

  # The standalone program needs no SDK and always builds.
  _qv_format_target(${target} EXECUTABLE STANDALONE)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "${QV_FILE_NAME}")
  _qv_output_dir(${target} RUNTIME "${QV_BUNDLES}")
  _qv_sign(${target} "${QV_BUNDLES}/${QV_FILE_NAME}${CMAKE_EXECUTABLE_SUFFIX}")

  _qv_add_clap(${target})
  if("vst3" IN_LIST QV_ARG_FORMATS)
    _qv_add_vst3(${target})
  endif()
  if("aax" IN_LIST QV_ARG_FORMATS)
    _qv_add_aax(${target})
  endif()
  if("au" IN_LIST QV_ARG_FORMATS)
    _qv_add_au(${target})
  endif()
endfunction()
