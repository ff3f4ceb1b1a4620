# RE2 and utf8proc for the WebAssembly build, compiled from Debian's source
# packages of the versions the native build links (scripts/setup wasm
# unpacks them under build/wasm-deps), and the stand-in for libcrypto, which
# the browser package never calls: it refuses the image proxy's key.
set(QM_WASM_DEPS "${PROJECT_SOURCE_DIR}/build/wasm-deps" CACHE PATH
    "Where scripts/setup wasm unpacked the source packages of RE2 and utf8proc")

function(qm_unpacked_source out name)
  file(GLOB found LIST_DIRECTORIES true "${QM_WASM_DEPS}/${name}-*")
  list(SORT found COMPARE NATURAL ORDER DESCENDING)
  list(LENGTH found count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no source of ${name} under ${QM_WASM_DEPS}: run scripts/setup wasm")
  endif()
  list(GET found 0 dir)
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

enable_language(C)
qm_unpacked_source(QM_RE2_DIR re2)
qm_unpacked_source(QM_UTF8PROC_DIR utf8proc)

# Their own build descriptions, without their tests and install rules; they
# are someone else's code, so their warnings are not shown.
set(RE2_BUILD_TESTING OFF CACHE BOOL "" FORCE)
set(UTF8PROC_INSTALL OFF CACHE BOOL "" FORCE)
set(UTF8PROC_ENABLE_TESTING OFF CACHE BOOL "" FORCE)
add_subdirectory("${QM_RE2_DIR}" "${PROJECT_BINARY_DIR}/re2" EXCLUDE_FROM_ALL)
add_subdirectory("${QM_UTF8PROC_DIR}" "${PROJECT_BINARY_DIR}/utf8proc" EXCLUDE_FROM_ALL)
foreach(dependency re2 utf8proc)
  set_target_properties(${dependency} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${dependency} PRIVATE -w)
endforeach()
# RE2 logs to standard error, which a page does not have: its messages are
# dropped (src/re2_logging/util/logging.h says more).
target_include_directories(re2 BEFORE PRIVATE "${PROJECT_SOURCE_DIR}/wasm/src/re2_logging")
# utf8proc's build fixes -O2 for itself; the package's size setting wins.
set_target_properties(utf8proc PROPERTIES COMPILE_FLAGS "-std=c99")

add_library(re2_dependency INTERFACE)
target_link_libraries(re2_dependency INTERFACE re2)
# Of utf8proc's property lookups the library asks only for a code point's
# category and lower case: those two come from compact tables that utf8proc
# itself computes when the module is built (src/unicode/generate.c, by the
# machine's own compiler), and utf8proc's own two functions are compiled
# under other names, so that its full tables are left out of the module.
# The tests compare the two at every code point (unicode_check).
find_program(QM_HOST_CC NAMES cc gcc clang REQUIRED)
set(QM_UNICODE_DIR "${PROJECT_BINARY_DIR}/unicode")
file(MAKE_DIRECTORY "${QM_UNICODE_DIR}")
add_custom_command(
  OUTPUT "${QM_UNICODE_DIR}/unicode_tables.h"
  COMMAND "${QM_HOST_CC}" -O1 -DUTF8PROC_STATIC -I "${QM_UTF8PROC_DIR}"
          "${PROJECT_SOURCE_DIR}/wasm/src/unicode/generate.c" "${QM_UTF8PROC_DIR}/utf8proc.c"
          -o "${QM_UNICODE_DIR}/generate"
  COMMAND "${QM_UNICODE_DIR}/generate" "${QM_UNICODE_DIR}/unicode_tables.h"
  DEPENDS "${PROJECT_SOURCE_DIR}/wasm/src/unicode/generate.c" "${QM_UTF8PROC_DIR}/utf8proc.c"
          "${QM_UTF8PROC_DIR}/utf8proc_data.c" "${QM_UTF8PROC_DIR}/utf8proc.h"
  COMMENT "Unicode tables from utf8proc"
  VERBATIM)
target_compile_definitions(utf8proc PRIVATE
  utf8proc_category=qm_full_utf8proc_category utf8proc_tolower=qm_full_utf8proc_tolower)
add_library(utf8proc_compact STATIC "${PROJECT_SOURCE_DIR}/wasm/src/unicode/compact.c"
  "${QM_UNICODE_DIR}/unicode_tables.h")
target_include_directories(utf8proc_compact PRIVATE "${QM_UNICODE_DIR}")
target_link_libraries(utf8proc_compact PUBLIC utf8proc)

add_library(utf8proc_dependency INTERFACE)
target_link_libraries(utf8proc_dependency INTERFACE utf8proc_compact utf8proc)

add_library(crypto_dependency STATIC "${PROJECT_SOURCE_DIR}/wasm/src/no_hmac.cpp")
target_include_directories(crypto_dependency PUBLIC "${PROJECT_SOURCE_DIR}/wasm/src/no_crypto")
