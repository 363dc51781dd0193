# Lays the plug-in SDK out beside the designer as an installation prefix, in
# the build folder and on install:
#   bin/                         the designer and the slicing tool
#   include/clap/                the CLAP headers, taken from QV_CLAP_INCLUDE_DIR
#   lib/cmake/qv/QVPlugin.cmake  the plug-in helper module
# The designer finds the CLAP headers from its own folder (bin/../include) and
# the export finds the helper from them (include/../lib/cmake/qv). The CLAP
# headers are copied at build time and never kept in the repository.

# The CLAP include folder: QV_CLAP_INCLUDE_DIR (cache or environment), else the
# shared third-party folder beside the checkout (of the main checkout, when
# this one is a git worktree). Empty when none holds clap/clap.h.
function(qv_find_clap_include_dir out)
  set(candidates)
  if(QV_CLAP_INCLUDE_DIR)
    list(APPEND candidates "${QV_CLAP_INCLUDE_DIR}")
  elseif(DEFINED ENV{QV_CLAP_INCLUDE_DIR} AND NOT "$ENV{QV_CLAP_INCLUDE_DIR}" STREQUAL "")
    list(APPEND candidates "$ENV{QV_CLAP_INCLUDE_DIR}")
  endif()
  set(checkouts "${PROJECT_SOURCE_DIR}")
  find_package(Git QUIET)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --path-format=absolute --git-common-dir
      WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE common RESULT_VARIABLE rc
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(rc EQUAL 0 AND common MATCHES "/\\.git$")
      get_filename_component(main "${common}" DIRECTORY)
      list(APPEND checkouts "${main}")
    endif()
  endif()
  foreach(checkout IN LISTS checkouts)
    get_filename_component(beside "${checkout}" DIRECTORY)
    list(APPEND candidates "${beside}/shared/third_party/clap/include")
  endforeach()
  foreach(dir IN LISTS candidates)
    if(EXISTS "${dir}/clap/clap.h")
      get_filename_component(dir "${dir}" ABSOLUTE)
      set(${out} "${dir}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(QV_SDK_PREFIX "${CMAKE_BINARY_DIR}")
set(QV_SDK_INCLUDE_DIR "${QV_SDK_PREFIX}/include")
set(QV_SDK_HELPER "${QV_SDK_PREFIX}/lib/cmake/qv/QVPlugin.cmake")

foreach(program qv_designer_app qv_ui_slice)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "$<1:${QV_SDK_PREFIX}/bin>")
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()

set(qv_helper_source "${PROJECT_SOURCE_DIR}/export/cmake/QVPlugin.cmake")
qv_find_clap_include_dir(QV_SDK_CLAP_SOURCE)
set(qv_layout_commands
  COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${qv_helper_source}" "${QV_SDK_HELPER}")
if(QV_SDK_CLAP_SOURCE)
  # Only CLAP's own folder: an include folder of a prefix holds other headers.
  list(APPEND qv_layout_commands
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${QV_SDK_CLAP_SOURCE}/clap" "${QV_SDK_INCLUDE_DIR}/clap")
  get_filename_component(qv_clap_root "${QV_SDK_CLAP_SOURCE}" DIRECTORY)
  if(EXISTS "${qv_clap_root}/LICENSE")
    # The licence travels with the headers into every export.
    list(APPEND qv_layout_commands
      COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${qv_clap_root}/LICENSE" "${QV_SDK_INCLUDE_DIR}/clap/LICENSE")
  endif()
  install(DIRECTORY "${QV_SDK_INCLUDE_DIR}/clap" DESTINATION include)
else()
  set(qv_no_clap "No CLAP headers found in QV_CLAP_INCLUDE_DIR or the shared third-party folder beside the checkout "
                 "(../shared/third_party/clap/include): set QV_CLAP_INCLUDE_DIR to a folder holding clap/clap.h")
  # CI must not pass with the plug-in tests dropped.
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "${qv_no_clap}; without them the exported plug-in is not built or tested")
  endif()
  message(WARNING "${qv_no_clap}; exports then carry the helper placeholder and the exported plug-in is not tested")
endif()
add_custom_target(qv_sdk_layout ALL ${qv_layout_commands}
  DEPENDS "${qv_helper_source}"
  COMMENT "Laying out the plug-in SDK prefix"
  VERBATIM)
install(FILES "${qv_helper_source}" DESTINATION lib/cmake/qv)
