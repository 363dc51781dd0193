# Settings every target of the project shares: include root and warnings.
function(qv_target_defaults target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# A GoogleTest executable registered with CTest. Usage:
#   qv_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2)
function(qv_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  qv_target_defaults(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qv_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# The in-memory image encoders of the decoder tests, which the benchmarks and
# the fuzz seeds use too; defined by the first folder that asks for them.
function(qv_add_gfx_test_encoders)
  if(TARGET qv_gfx_test_encoders)
    return()
  endif()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(QV_TEST_CODECS REQUIRED IMPORTED_TARGET GLOBAL libpng libjpeg libwebp libwebpmux)
  find_path(QV_TEST_STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb REQUIRED)
  add_library(qv_gfx_test_encoders STATIC ${PROJECT_SOURCE_DIR}/tests/core/gfx/ImageEncoders.cpp)
  qv_target_defaults(qv_gfx_test_encoders)
  target_include_directories(qv_gfx_test_encoders SYSTEM PRIVATE ${QV_TEST_STB_INCLUDE_DIR})
  target_link_libraries(qv_gfx_test_encoders PUBLIC PkgConfig::QV_TEST_CODECS)
endfunction()
