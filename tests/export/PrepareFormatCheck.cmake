# Copies a generated entry source for the AAX and Audio Unit syntax checks.
# While the template's editor section is still a placeholder (the source
# defines no QV_EDITOR_SCAFFOLD), the editor stand-in is included ahead of the
# format sections, so the AAX and Audio Unit editors are checked too.
#
#   cmake -DQV_SOURCE=<PluginEntry.cpp> -DQV_OUT=<copy.cpp> -DQV_EDITOR_STANDIN=<header> -P PrepareFormatCheck.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${QV_SOURCE}" text)
string(FIND "${text}" "#define QV_EDITOR_SCAFFOLD" scaffold)
if(scaffold EQUAL -1)
  set(anchor "#if defined(QV_FORMAT_CLAP)\n")
  string(FIND "${text}" "${anchor}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${QV_SOURCE}: no CLAP section to insert the editor stand-in before")
  endif()
  string(SUBSTRING "${text}" 0 ${at} head)
  string(SUBSTRING "${text}" ${at} -1 tail)
  set(text "${head}#include \"${QV_EDITOR_STANDIN}\"\n\n${tail}")
endif()
file(WRITE "${QV_OUT}" "${text}")
