// The value rules of the site options, shared by the checks and by the code
// that turns options into a configuration. Internal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// Longer prefixes and proxy addresses would let a short document make more
// output than the size bound allows (every footnote reference writes four
// ids, every image the proxy's address).
constexpr size_t kMaxIdPrefixLength = 32;
constexpr size_t kMaxImageProxyLength = 100;

// The tokens of a list separated by ASCII white space.
std::vector<std::string_view> splitTokens(std::string_view list);

// `text` with A-Z mapped to a-z.
std::string lowerAscii(std::string_view text);

bool isAsciiAlnum(char c);

// One of nofollow noopener noreferrer ugc sponsored external.
bool isLinkRelToken(std::string_view token);

// A letter, then letters, digits, '+', '-' or '.' (lower-case).
bool isSchemeName(std::string_view scheme);

// javascript, vbscript, data and file: schemes that run script, carry a
// document of their own or read the reader's files.
bool isRefusedScheme(std::string_view scheme);

// The proxy's base in the form that addresses are appended to (normalised,
// without a trailing '/'), or nullopt when `value` is not an http(s) URL
// with a host and without a query, fragment or user information.
std::optional<std::string> imageProxyBase(std::string_view value);

}  // namespace quorbel
