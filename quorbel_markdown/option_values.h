// Value forms of the site options that the configuration reads: token
// lists, scheme names and the image proxy's base. Internal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// The tokens of a list separated by ASCII white space.
std::vector<std::string_view> splitTokens(std::string_view list);

// `text` with A-Z mapped to a-z.
std::string lowerAscii(std::string_view text);

// The proxy's base in the form that addresses are appended to (normalised,
// without a trailing '/'), or nullopt when `value` is not an http(s) URL
// with a host and without a query, fragment or user information.
std::optional<std::string> imageProxyBase(std::string_view value);

}  // namespace quorbel
