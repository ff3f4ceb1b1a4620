// An independent oracle for the program's output: re-tokenizes HTML and
// reports every tag, attribute or URL that the user-generated-content
// whitelist does not allow. Written from the whitelist itself, not from the
// Policy object, so a fault in the policy's assembly shows up here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace output_check {

// Problems found in `html`, one line each; empty when the output is safe.
std::vector<std::string> whitelistProblems(std::string_view html);

// True when a browser would take `url` as relative or as an http, https or
// mailto URL. Browsers drop tabs and line breaks anywhere in a URL and
// control characters and spaces around it, so this test does too.
bool isAllowedUrl(std::string_view url);

}  // namespace output_check
