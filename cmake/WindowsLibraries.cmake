# The libraries of the Windows cross build, as the targets the folders link: libcurl (Schannel)
# PCRE2 (16-bit) and libsodium from TOLVAREN_WINDOWS_PREFIX, BCrypt for SHA-256, and the
# header-only CLI11, nlohmann-json and toml++ from TOLVAREN_WINDOWS_HEADERS (a copy of Debian's headers: /usr/include
# itself never goes on the cross compiler's path). GoogleTest is found in the prefix as usual.
if(NOT TOLVAREN_WINDOWS_PREFIX OR NOT TOLVAREN_WINDOWS_HEADERS)
  message(FATAL_ERROR "the Windows build needs TOLVAREN_WINDOWS_PREFIX and TOLVAREN_WINDOWS_HEADERS (scripts/windows sets them)")
endif()
list(APPEND CMAKE_PREFIX_PATH ${TOLVAREN_WINDOWS_PREFIX} ${TOLVAREN_WINDOWS_QT})

add_library(tolvaren_windows_curl INTERFACE)
target_include_directories(tolvaren_windows_curl SYSTEM INTERFACE ${TOLVAREN_WINDOWS_PREFIX}/include)
target_compile_definitions(tolvaren_windows_curl INTERFACE CURL_STATICLIB)
target_link_libraries(tolvaren_windows_curl INTERFACE ${TOLVAREN_WINDOWS_PREFIX}/lib/libcurl.a
  /usr/x86_64-w64-mingw32/lib/libz.a ws2_32 crypt32 secur32 bcrypt advapi32)
add_library(CURL::libcurl ALIAS tolvaren_windows_curl)

add_library(tolvaren_windows_pcre2 INTERFACE)
target_include_directories(tolvaren_windows_pcre2 SYSTEM INTERFACE ${TOLVAREN_WINDOWS_PREFIX}/include)
target_compile_definitions(tolvaren_windows_pcre2 INTERFACE PCRE2_STATIC)
target_link_libraries(tolvaren_windows_pcre2 INTERFACE ${TOLVAREN_WINDOWS_PREFIX}/lib/libpcre2-16.a)
add_library(PkgConfig::PCRE2 ALIAS tolvaren_windows_pcre2)

add_library(tolvaren_windows_headers INTERFACE)
target_include_directories(tolvaren_windows_headers SYSTEM INTERFACE ${TOLVAREN_WINDOWS_HEADERS})
add_library(CLI11::CLI11 ALIAS tolvaren_windows_headers)
add_library(nlohmann_json::nlohmann_json ALIAS tolvaren_windows_headers)
add_library(tolvaren_toml ALIAS tolvaren_windows_headers)

add_library(tolvaren_sodium INTERFACE)
target_include_directories(tolvaren_sodium SYSTEM INTERFACE ${TOLVAREN_WINDOWS_PREFIX}/include)
target_compile_definitions(tolvaren_sodium INTERFACE SODIUM_STATIC)
target_link_libraries(tolvaren_sodium INTERFACE ${TOLVAREN_WINDOWS_PREFIX}/lib/libsodium.a advapi32)

set(TOLVAREN_SHA256_LIBRARY bcrypt)
