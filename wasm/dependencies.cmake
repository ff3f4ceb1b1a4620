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
add_library(utf8proc_dependency INTERFACE)
target_link_libraries(utf8proc_dependency INTERFACE utf8proc)

add_library(crypto_dependency STATIC "${PROJECT_SOURCE_DIR}/wasm/src/no_hmac.cpp")
target_include_directories(crypto_dependency PUBLIC "${PROJECT_SOURCE_DIR}/wasm/src/no_crypto")
