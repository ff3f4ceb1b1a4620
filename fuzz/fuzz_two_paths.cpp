// The one pass against the re-reading pipeline, under site options drawn
// from the input (drawn_options.h): the renderer writing the sanitizer's
// form, with only the author's HTML read again, must give the bytes of the
// engine's plain HTML read again whole. Any difference is a finding; so is
// a one pass that gives up (the renderer's own check should have switched
// to plain HTML first).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "fuzz/drawn_options.h"
#include "quorbel_markdown/configuration.h"

namespace {

// A configuration for the drawn options, with a rewriting hook in place of
// the image proxy when they have one (the proxy's signing is not what is
// compared here), made once per key.
const quorbel::Configuration& configurationFor(const fuzzoptions::Drawn& d) {
  static std::map<uint32_t, std::unique_ptr<quorbel::Configuration>> built;
  auto found = built.find(d.key);
  if (found != built.end()) return *found->second;
  if (built.size() >= 64) built.clear();
  std::function<void(std::string&)> rewrite;
  if (!d.options.imageProxy.empty()) {
    rewrite = [](std::string& url) { url.insert(0, "https://proxy.example/?u="); };
  }
  try {
    auto c = std::make_unique<quorbel::Configuration>(d.options, std::move(rewrite));
    return *built.emplace(d.key, std::move(c)).first->second;
  } catch (const std::exception& e) {
    fuzzcheck::fail("drawn options refused", e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzoptions::Drawn drawn = fuzzoptions::draw(data, size);
  const std::string_view input = drawn.document;
  const quorbel::Configuration& configuration = configurationFor(drawn);
  const std::string expected = configuration.renderByRereading(input);
  const std::optional<std::string> whole = configuration.renderInOnePass(input);
  if (!whole) fuzzcheck::fail("the one pass gave up", std::string(input));
  if (*whole != expected) {
    fuzzcheck::fail("the one pass and the re-reading pipeline gave other bytes", std::string(input));
  }
  return 0;
}
