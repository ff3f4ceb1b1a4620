// For the tests: the program's sanitizer alone, with its default policy.
// Reads HTML on standard input, writes what the sanitizer keeps of it to
// standard output, so that two builds of the sanitizer can be compared on
// HTML that no Markdown renderer writes. Not installed.
#include <iostream>
#include <iterator>
#include <string>

#include "quorbel_markdown/configuration.h"

int main() {
  std::ios::sync_with_stdio(false);
  const std::string html((std::istreambuf_iterator<char>(std::cin)),
                         std::istreambuf_iterator<char>());
  const quorbel::Configuration program{quorbel::SiteOptions()};
  std::cout << program.policy().Sanitize(html);
  return std::cout.good() ? 0 : 1;
}
