// The sanitizer's URL parser and serialiser on arbitrary bytes. What the
// sanitizer writes is serialize(parse(x)), and the browser then reads it
// again, so the serialised form must mean what the parse meant:
//   - it parses again, and one more round changes nothing (a fixed point);
//   - the scheme survives the round, and a URL parsed without a scheme is
//     not read with one, neither by this parser nor by a browser (otherwise
//     a relative URL that passed the policy, such as "javascript%3Aalert(1)",
//     would leave as "javascript:alert(1)");
//   - the host and user information survive the round (a relative path
//     such as "/%2Fother.example" must not leave as "//other.example");
//   - IsNormalisedURL, the quick test the sanitizer takes first, says yes
//     only where the full round gives the text itself, with the same scheme
//     and host answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "sanitizer/url.h"
#include "sanitizer/normalised_url.h"

namespace {

bool validScheme(std::string_view s) {
  if (s.empty()) return true;
  if (!(s[0] >= 'a' && s[0] <= 'z')) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto first = sanitizer::ParseURL(input);
  sanitizer::URLSummary quick;
  if (sanitizer::IsNormalisedURL(input, quick)) {
    if (!first) fuzzcheck::fail("quick test accepts a URL that does not parse", input);
    const std::string written = sanitizer::SerializeURL(*first);
    if (written != input) fuzzcheck::fail("quick test accepts a URL that is written otherwise", written);
    if (quick.scheme != first->scheme) fuzzcheck::fail("quick test reads another scheme", std::string(quick.scheme));
    if (quick.namesHost != !first->host.empty()) fuzzcheck::fail("quick test reads another host", first->host);
  }
  if (!first) return 0;
  if (!validScheme(first->scheme)) fuzzcheck::fail("scheme not lower-case letters, digits, + - .", first->scheme);
  if (first->host.find('%') != std::string::npos) fuzzcheck::fail("host with a percent sign", first->host);

  const std::string once = sanitizer::SerializeURL(*first);
  const auto second = sanitizer::ParseURL(once);
  if (!second) fuzzcheck::fail("serialised URL does not parse again", once);
  if (first->scheme.empty() && (!second->scheme.empty() || !fuzzcheck::browserScheme(once).empty())) {
    fuzzcheck::fail("URL without a scheme serialised into one that is read with a scheme", once);
  }
  if (second->scheme != first->scheme) fuzzcheck::fail("scheme changed by a round trip", once);
  if (second->host != first->host || second->hasUser != first->hasUser || second->username != first->username ||
      second->hasPassword != first->hasPassword || second->password != first->password) {
    // A path that leaves as "//name/..." would send a relative link to
    // another host.
    fuzzcheck::fail("host or user information changed by a round trip", once);
  }
  if (fuzzcheck::browserScheme(once) != first->scheme) fuzzcheck::fail("a browser reads another scheme", once);
  const std::string twice = sanitizer::SerializeURL(*second);
  if (twice != once) fuzzcheck::fail("serialisation is not a fixed point", once + "  ->  " + twice);
  return 0;
}
