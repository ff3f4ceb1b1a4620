// The C++ interface as a program sees it, compiled with the headers' root
// alone on its include path. Renders documents with the program's
// configuration (OPTIONS_FILE "-") or with a site's options read from
// NAME=VALUE lines, and compares every result with the expected bytes; first
// checks that a refusal reaches the program as quorbel::OptionError.
//
//   render_cpp OPTIONS_FILE DOC EXPECTED [DOC EXPECTED ...]
//
// Exits 0 when all is as expected, 1 naming the first difference.
#include <quorbel_markdown/safe_html.h>
#include <quorbel_markdown/site_options.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << path << ": cannot be read\n";
    std::exit(2);
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int failures = 0;

void Failed(const std::string& what) {
  std::cerr << what << "\n";
  ++failures;
}

// Refusals cross the library as OptionError, caught by its type, with the
// kind that says why; the options are left as they were.
void CheckRefusals() {
  quorbel::SiteOptions options;
  try {
    quorbel::SetOption(options, "no_such_option", "true");
    Failed("an unknown option was taken");
  } catch (const quorbel::OptionError& e) {
    if (e.kind() != quorbel::OptionError::Kind::UnknownName) Failed("no_such_option: not UnknownName");
  }
  try {
    quorbel::SetOption(options, "heading_ids", "yes");
    Failed("heading_ids=yes was taken");
  } catch (const quorbel::OptionError& e) {
    if (e.kind() != quorbel::OptionError::Kind::BadValue) Failed("heading_ids=yes: not BadValue");
  }
  if (!(options == quorbel::SiteOptions())) Failed("a refused setting changed the options");

  quorbel::SetOption(options, "image_proxy", "https://proxy.example/img");
  try {
    quorbel::SafeHtmlRenderer renderer(options);
    Failed("a proxy without its key makes a renderer");
  } catch (const quorbel::OptionError& e) {
    if (e.kind() != quorbel::OptionError::Kind::Inconsistent) Failed("a proxy without its key: not Inconsistent");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::cerr << "usage: render_cpp OPTIONS_FILE DOC EXPECTED [DOC EXPECTED ...]\n";
    return 2;
  }
  CheckRefusals();

  const std::string options_file = argv[1];
  quorbel::SiteOptions options;
  quorbel::SafeHtmlRenderer renderer;
  try {
    if (options_file != "-") {
      std::istringstream lines(ReadFile(argv[1]));
      for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
          std::cerr << options_file << ": not NAME=VALUE: " << line << "\n";
          return 2;
        }
        quorbel::SetOption(options, line.substr(0, eq), line.substr(eq + 1));
      }
    }
    renderer = quorbel::SafeHtmlRenderer(options);
  } catch (const quorbel::OptionError& e) {
    std::cerr << options_file << ": " << e.what() << "\n";
    return 1;
  }

  for (int i = 2; i < argc; i += 2) {
    std::string doc = ReadFile(argv[i]);
    const std::string expected = ReadFile(argv[i + 1]);
    const std::string name = argv[i];
    if (options_file == "-") {
      if (quorbel::RenderSafeHtml(doc) != expected) Failed(name + ": RenderSafeHtml differs");
      std::string given = doc;
      if (quorbel::RenderSafeHtmlReleasingInput(std::move(given)) != expected || !given.empty()) {
        Failed(name + ": RenderSafeHtmlReleasingInput differs or kept its input");
      }
    } else if (quorbel::RenderSafeHtml(doc, options) != expected) {
      Failed(name + ": RenderSafeHtml with options differs");
    }
    if (renderer.Render(doc) != expected) Failed(name + ": SafeHtmlRenderer differs");
  }
  if (failures == 0) {
    std::printf("%s: refusals as OptionError; %d documents equal\n",
                options_file == "-" ? "the program's configuration" : options_file.c_str(), (argc - 2) / 2);
  }
  return failures != 0;
}
