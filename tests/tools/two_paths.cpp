// Renders documents both ways the library can: the renderer writing the
// sanitizer's form with only the author's HTML read again (what every entry
// point does), and the engine's plain HTML read again whole by the
// sanitizer. Any difference in bytes is a fault.
//
//   two_paths [--option NAME=VALUE]... [--every-markup-option]
//             [--only one-pass|rereading|engine] FILE...
//
// With --only, each file is rendered that one way and nothing is compared:
// a run for a profiler (valgrind --tool=callgrind) to count.
//
// Prints one line per file whose outputs differ, and a summary: how many
// files, how many differed, and how many documents the one pass gave up on
// (which a fault in the renderer's switch to plain HTML would cause). Exits
// 1 when any differed or was given up on, 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "markdown/markdown.h"
#include "quorbel_markdown/configuration.h"
#include "quorbel_markdown/site_options.h"

namespace {

// Every option that changes markup, as the XSS suite's second run sets them.
const char* const kEveryMarkupOption[] = {
    "code_language_class=true", "heading_ids=true",  "footnotes=true",
    "id_prefix=user-content-",  "links_new_tab=true", "link_rel=ugc nofollow noopener",
};

bool setOption(quorbel::SiteOptions& options, const std::string& assignment) {
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos) return false;
  quorbel::SetOption(options, assignment.substr(0, eq), assignment.substr(eq + 1));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  quorbel::SiteOptions options;
  std::vector<std::string> files;
  std::string only;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--option" && i + 1 < argc) {
        if (!setOption(options, argv[++i])) {
          std::cerr << "two_paths: --option takes NAME=VALUE\n";
          return 2;
        }
      } else if (arg == "--only" && i + 1 < argc) {
        only = argv[++i];
        if (only != "one-pass" && only != "rereading" && only != "engine") {
          std::cerr << "two_paths: --only one-pass, rereading or engine\n";
          return 2;
        }
      } else if (arg == "--every-markup-option") {
        for (const char* o : kEveryMarkupOption) setOption(options, o);
      } else {
        files.push_back(arg);
      }
    }
  } catch (const quorbel::OptionError& e) {
    std::cerr << "two_paths: " << e.what() << "\n";
    return 2;
  }
  if (files.empty()) {
    std::cerr << "usage: two_paths [--option NAME=VALUE]... "
                 "[--every-markup-option] FILE...\n";
    return 2;
  }
  const quorbel::Configuration configuration(options);
  size_t differed = 0;
  size_t givenUp = 0;
  size_t written = 0;  // with --only
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "two_paths: cannot read " << file << "\n";
      return 2;
    }
    const std::string markdown((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (!only.empty()) {
      const std::string html = only == "one-pass"    ? configuration.render(markdown)
                               : only == "rereading" ? configuration.renderByRereading(markdown)
                                                     : configuration.unsanitized(markdown);
      written += html.size();
      continue;
    }
    const std::string expected = configuration.renderByRereading(markdown);
    const std::optional<std::string> onePass =
        configuration.renderInOnePass(markdown);
    if (!onePass) {
      ++givenUp;
      std::cout << "given up: " << file << "\n";
    } else if (*onePass != expected) {
      ++differed;
      std::cout << "differs: " << file << "\n";
    }
  }
  if (!only.empty()) {
    std::cout << files.size() << " files, " << written << " bytes of HTML\n";
    return 0;
  }
  std::cout << files.size() << " files, " << differed << " outputs differed, "
            << givenUp << " given up\n";
  return differed || givenUp ? 1 : 0;
}
