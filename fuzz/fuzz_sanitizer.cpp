// The sanitizer alone, with the user-generated-content policy, on arbitrary
// bytes taken as HTML: the result must hold nothing outside the whitelist
// and stay within a size bound, and the same bytes handed over in pieces,
// cut where the input's first bytes say, must give the same result.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/checks.h"
#include "sanitizer/policies.h"
#include "sanitizer/policy.h"
#include "sanitizer/sanitizing_stream.h"

namespace {

// No input byte comes out as more than 9 bytes: a NUL inside a URL value is
// read as U+FFFD (3 bytes), each of which the URL writer percent-escapes
// ("%EF%BF%BD"); in text the worst is 5 ("'" as "&#39;"). A kept tag grows by
// its attribute quotes and one rel="nofollow": 9 per byte and a constant
// cover it.
size_t outputBound(size_t n) { return 9 * n + 64; }

// The input through a stream, handed over up to each of four cuts in turn,
// each placed in proportion to one of the input's first bytes.
std::string sanitizeInPieces(const sanitizer::Policy& policy, std::string_view input) {
  std::vector<size_t> cuts;
  for (size_t i = 0; i < 4 && i < input.size(); ++i) {
    cuts.push_back(static_cast<unsigned char>(input[i]) * input.size() / 256);
  }
  std::sort(cuts.begin(), cuts.end());
  sanitizer::SanitizingStream stream(policy, input.size());
  size_t from = 0;
  for (const size_t cut : cuts) {
    if (cut > from) from += stream.Take(input.substr(from, cut - from));
  }
  return stream.Finish(input.substr(from));
}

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
  if (sanitizeInPieces(policy, input) != out) {
    fuzzcheck::fail("the input handed over in pieces gave other bytes", std::string(input));
  }
  // A second pass must change nothing that matters: what the policy wrote
  // it must accept again, with the same whitelist result.
  fuzzcheck::checkSanitized(policy.SanitizeBytes(out));
  return 0;
}
