// The sanitizer's URL parser and serialiser. Not a general URL parser: it
// splits a URL into its parts with a few fixed rules and writes it back in
// one normalised form, which is what leaves the sanitizer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <quorbel_markdown/text/export.h>

namespace sanitizer {

struct URL {
  std::string scheme;    // lower-cased; empty when there is none
  std::string opaque;    // after "scheme:" when no '/' follows, byte for byte
  bool hasUser = false;  // the authority held an '@'
  std::string username;  // percent-decoded
  bool hasPassword = false;
  std::string password;  // percent-decoded
  std::string host;      // as written; never contains '%'
  std::string path;      // percent-decoded
  std::string rawQuery;  // after the first '?', byte for byte
  std::string fragment;  // after the first '#', percent-decoded
};

// Parses `text`; nullopt on a parse error.
QUORBEL_MARKDOWN_API std::optional<URL> ParseURL(std::string_view text);

// Writes `url` back out in normalised form.
QUORBEL_MARKDOWN_API std::string SerializeURL(const URL& url);

}  // namespace sanitizer
