// Value forms of the site options that the configuration reads.
#include "quorbel_markdown/option_values.h"

#include "sanitizer/url.h"
#include "text/ascii.h"

namespace quorbel {

// The tokens are views into `list`, so the text behind it must outlive them. Runs of white space
// give no empty tokens, and a blank list gives none at all.
std::vector<std::string_view> splitTokens(std::string_view list) {
  constexpr std::string_view kSpace = " \t\n\f\r";
  std::vector<std::string_view> tokens;
  size_t i = list.find_first_not_of(kSpace);
  while (i != std::string_view::npos) {
    const size_t end = list.find_first_of(kSpace, i);
    // A last token with no space after it has `end` at npos, which substr takes as the rest: in "a
    // b", 'b' starts at 3 and runs to the end.
    tokens.push_back(list.substr(i, end == std::string_view::npos ? end : end - i));
    i = end == std::string_view::npos ? end : list.find_first_not_of(kSpace, end);
  }
  return tokens;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii::lower(c);
  return out;
}

std::optional<std::string> imageProxyBase(std::string_view value) {
  std::optional<sanitizer::URL> url = sanitizer::ParseURL(value);
  if (!url || (url->scheme != "http" && url->scheme != "https") ||
      url->host.empty() || url->hasUser || !url->rawQuery.empty() ||
      !url->fragment.empty() || value.find('#') != std::string_view::npos ||
      value.find('?') != std::string_view::npos) {
    return std::nullopt;
  }
  // ImageProxy::address puts its own '/' after the base, so every trailing one goes: a path "/x//"
  // ends as "/x".
  std::string base = sanitizer::SerializeURL(*url);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace quorbel
