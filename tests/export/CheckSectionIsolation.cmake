# Preprocesses template sections with another format's macro (or none) and
# fails unless nothing of them is left: a format section must not touch the
# other formats' builds.
#
#   cmake -DQV_CXX=<compiler> "-DQV_SECTIONS=<a;b>" "-DQV_FORMATS=<STANDALONE;CLAP;...>" -P CheckSectionIsolation.cmake
# A format NONE preprocesses without any format macro.
cmake_minimum_required(VERSION 3.25)

foreach(section IN LISTS QV_SECTIONS)
  foreach(format IN LISTS QV_FORMATS)
    set(define)
    if(NOT format STREQUAL "NONE")
      set(define "-DQV_FORMAT_${format}")
    endif()
    execute_process(
      COMMAND "${QV_CXX}" -E -P -x c++ ${define} "${section}"
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${section} with ${format}: the preprocessor failed:\n${err}")
    endif()
    string(STRIP "${out}" out)
    if(NOT out STREQUAL "")
      message(FATAL_ERROR "${section} leaves code in the ${format} build:\n${out}")
    endif()
  endforeach()
endforeach()
