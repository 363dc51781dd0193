# Configures small projects that include the SDK layout module, each in a
# fresh folder, to see where it finds the CLAP headers and that CI refuses to
# go on without them.
#
#   cmake -DQV_LAYOUT=<QvSdkLayout.cmake> -DQV_WORK=<scratch folder> -DQV_GENERATOR=Ninja
#         -DQV_MAKE_PROGRAM=<ninja> -DQV_GIT=<git> -P CheckClapSearch.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${QV_WORK}")

function(make_checkout dir)
  file(WRITE "${dir}/CMakeLists.txt"
    "cmake_minimum_required(VERSION 3.25)\nproject(layout NONE)\ninclude(\"${QV_LAYOUT}\")\n"
    "message(STATUS \"clap headers: \${QV_SDK_CLAP_SOURCE}\")\n")
  file(WRITE "${dir}/export/cmake/QVPlugin.cmake" "")
endfunction()

function(make_headers dir)
  file(WRITE "${dir}/clap/clap.h" "")
endfunction()

# configure(<name> <source> <expect: ok|fail> <text the output holds> [env assignments...])
function(configure name source expect text)
  execute_process(
    # Git looks for a repository no higher than the scratch folder.
    COMMAND "${CMAKE_COMMAND}" -E env --unset=CI --unset=QV_CLAP_INCLUDE_DIR
            "GIT_CEILING_DIRECTORIES=${QV_WORK}" ${ARGN}
            "${CMAKE_COMMAND}" -S "${source}" -B "${QV_WORK}/build-${name}" -G "${QV_GENERATOR}"
            "-DCMAKE_MAKE_PROGRAM=${QV_MAKE_PROGRAM}" "-DGIT_EXECUTABLE=${QV_GIT}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  string(FIND "${all}" "${text}" at)
  if((expect STREQUAL "ok") AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the configuration failed:\n${all}")
  elseif((expect STREQUAL "fail") AND rc EQUAL 0)
    message(FATAL_ERROR "${name}: the configuration passed:\n${all}")
  elseif(at EQUAL -1)
    message(FATAL_ERROR "${name}: the output lacks \"${text}\":\n${all}")
  endif()
endfunction()

# A checkout with nothing beside it.
make_checkout("${QV_WORK}/lone/checkout")
configure(ci_without "${QV_WORK}/lone/checkout" fail "No CLAP headers found" CI=true)
configure(local_without "${QV_WORK}/lone/checkout" ok "clap headers: \n" CI=false)

# The variable names the folder; the shared folder beside the checkout is
# found without one.
make_headers("${QV_WORK}/given/include")
configure(variable "${QV_WORK}/lone/checkout" ok "clap headers: ${QV_WORK}/given/include\n"
          CI=true "QV_CLAP_INCLUDE_DIR=${QV_WORK}/given/include")
make_checkout("${QV_WORK}/beside/checkout")
make_headers("${QV_WORK}/beside/shared/third_party/clap/include")
configure(beside "${QV_WORK}/beside/checkout" ok "clap headers: ${QV_WORK}/beside/shared/third_party/clap/include\n"
          CI=true)

# A git worktree elsewhere finds the folder beside its main checkout.
make_checkout("${QV_WORK}/repo/main")
make_headers("${QV_WORK}/repo/shared/third_party/clap/include")
set(git "${QV_GIT}" -C "${QV_WORK}/repo/main" -c user.name=t -c user.email=t@t)
foreach(step "init;-q" "add;-A" "commit;-q;-m;layout" "worktree;add;-q;${QV_WORK}/trees/feature")
  execute_process(COMMAND ${git} ${step} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "git ${step}: ${err}")
  endif()
endforeach()
configure(worktree "${QV_WORK}/trees/feature" ok "clap headers: ${QV_WORK}/repo/shared/third_party/clap/include\n"
          CI=true)
