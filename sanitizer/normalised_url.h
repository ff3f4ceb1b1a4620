// The quick test of a URL's normalised form, which the sanitizer takes
// before parsing a URL (url.h). Internal to the library.
#pragma once

#include <string_view>

namespace sanitizer {

// What a URL that is its own normalised form tells without its parts.
struct URLSummary {
  std::string_view scheme;  // lower-case, within the text; empty when none
  bool namesHost = false;   // the parse finds a host that is not empty
};

// Whether SerializeURL(*ParseURL(text)) is `text` itself, found in one look
// at its bytes without building a URL; `summary` then holds the parse's
// scheme and whether it names a host. False gives no verdict (the URL may
// still parse, change or fail): ParseURL and SerializeURL decide. It covers
// what links mostly are: a lower-case scheme, no user information, and
// paths and fragments with no byte the serialiser would escape or decode.
bool IsNormalisedURL(std::string_view text, URLSummary& summary);

}  // namespace sanitizer
