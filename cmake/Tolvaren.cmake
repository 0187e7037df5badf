# tolvaren_add_tests(NAME LIBS lib... SOURCES src... [WINDOWS_SOURCES src...] [WINDOWS_LIBS lib...])
# One GoogleTest executable; every test is registered with CTest through gtest_discover_tests.
# Extra ENVIRONMENT entries go to each test (the window's tests run on the offscreen platform).
# The Windows build (run under Wine by scripts/windows-test) builds the executable from
# WINDOWS_SOURCES, the sources that need no POSIX test helper, and skips it without them; it
# links WINDOWS_LIBS instead of LIBS when they are given.
function(tolvaren_add_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES;WINDOWS_SOURCES;WINDOWS_LIBS;ENVIRONMENT" ${ARGN})
  if(NOT TOLVAREN_BUILD_TESTS)
    return()
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "${name}: list its test sources")
  endif()
  if(WIN32)
    if(NOT ARG_WINDOWS_SOURCES)
      return()
    endif()
    add_executable(${name} ${ARG_WINDOWS_SOURCES})
    # WINDOWS_LIBS, when given, replaces LIBS (e.g. without the Linux-only test site).
    if(NOT ARG_WINDOWS_LIBS)
      set(ARG_WINDOWS_LIBS ${ARG_LIBS})
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_WINDOWS_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(ARG_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 ENVIRONMENT "${ARG_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# The platform's half of each pair NAME_posix.cpp / NAME_win32.cpp: sources name it as
# NAME_${TOLVAREN_PLATFORM}.cpp, so the logic beside them never asks which platform it is on.
if(WIN32)
  set(TOLVAREN_PLATFORM win32)
else()
  set(TOLVAREN_PLATFORM posix)
endif()
