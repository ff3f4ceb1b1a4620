// The sanitizer alone, with the user-generated-content policy, on arbitrary
// bytes taken as HTML: the result must hold nothing outside the whitelist
// and stay within a size bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "sanitizer/policies.h"
#include "sanitizer/policy.h"

namespace {

// No input byte comes out as more than 9 bytes: a NUL inside a URL value is
// read as U+FFFD (3 bytes), each of which the URL writer percent-escapes
// ("%EF%BF%BD"); in text the worst is 5 ("'" as "&#39;"). A kept tag grows by
// its attribute quotes and one rel="nofollow": 9 per byte and a constant
// cover it.
size_t outputBound(size_t n) { return 9 * n + 64; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static sanitizer::Policy policy = sanitizer::UGCPolicy();
  const std::string out = policy.SanitizeBytes(input);
  fuzzcheck::checkSanitized(out);
  if (out.size() > outputBound(size)) {
    fuzzcheck::fail("output larger than the size bound", "input of " + std::to_string(size) + " bytes gave " +
                                                              std::to_string(out.size()) + " bytes");
  }
  // A second pass must change nothing that matters: what the policy wrote
  // it must accept again, with the same whitelist result.
  fuzzcheck::checkSanitized(policy.SanitizeBytes(out));
  return 0;
}
