# find_package(quorbel_markdown) gives:
#   quorbel_markdown::quorbel_markdown         the shared library
#   quorbel_markdown::quorbel_markdown_static  the static archive; it needs
#                                              RE2 and utf8proc, found here
#                                              through pkg-config
# Both put the headers' root on the include path (<quorbel_markdown.h>,
# <quorbel_markdown/safe_html.h>) and compile C++ that links them as C++20
# at least, which the C++ headers need.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND NOT TARGET PkgConfig::quorbel_markdown_dependencies)
  pkg_check_modules(quorbel_markdown_dependencies QUIET IMPORTED_TARGET re2 libutf8proc libcrypto)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/quorbel_markdownTargets.cmake")
