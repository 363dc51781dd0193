# Syntax-checks the Audio Unit's Cocoa view as Objective-C++ with clang and
# checks that its classes carry the plug-in's class suffix. QV_INCLUDES names
# the stand-ins of the Audio Unit SDK and of the frameworks the editor
# scaffold's macOS part uses.
#
#   cmake -DQV_CLANGXX=<clang++> -DQV_SOURCE=<check copy> "-DQV_INCLUDES=<-I...;-I...>" -P CheckAuView.cmake
cmake_minimum_required(VERSION 3.25)

set(suffix com_quorvel_tests_check_0123abcd)
set(flags -std=c++17 -x objective-c++ -D__APPLE__ -DQV_FORMAT_AU -DQV_EDITOR_CLASS_SUFFIX=${suffix} ${QV_INCLUDES})
execute_process(COMMAND "${QV_CLANGXX}" ${flags} -Wall -Wextra -Werror -fsyntax-only "${QV_SOURCE}"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Cocoa view does not compile:\n${err}")
endif()
execute_process(COMMAND "${QV_CLANGXX}" ${flags} -E -P "${QV_SOURCE}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
string(FIND "${out}" "@interface QvAUView_${suffix} : QvEditorNSView_${suffix}" declared)
string(FIND "${out}" "@implementation QvAUView_${suffix}" implemented)
if(NOT rc EQUAL 0 OR declared EQUAL -1 OR implemented EQUAL -1)
  message(FATAL_ERROR "the Audio Unit view class does not carry the suffix ${suffix}")
endif()
# The Cocoa UI property names the factory class that the source defines.
string(FIND "${out}" "@implementation QvAUViewFactory_${suffix}" factory)
string(FIND "${out}" "\"QvAUViewFactory_${suffix}\"" named)
if(factory EQUAL -1 OR named EQUAL -1)
  message(FATAL_ERROR "the Cocoa UI property does not name the view factory QvAUViewFactory_${suffix}")
endif()
