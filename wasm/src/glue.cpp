// The WebAssembly module's interface to its JavaScript (wasm/index.js): the
// library's C++ interface behind a few C functions over the module's memory.
// The JavaScript side converts values and errors; every check of an option's
// value and every byte of the output is the library's. The option catalogue
// reaches JavaScript through the C interface (quorbel_markdown_option_count
// and quorbel_markdown_option_at), exported as they are.
//
// One call at a time: a module instance runs on one thread.
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <quorbel_markdown.h>
#include <quorbel_markdown/recent_renderers.h>
#include <quorbel_markdown/safe_html.h>
#include <quorbel_markdown/site_options.h>

#define QMW_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

using OptionValues = quorbel::RecentRenderers::OptionValues;

// What render returns.
enum Status : int32_t { kDone = 0, kRefused = 1, kOutOfMemory = 2 };

// The image proxy's key is refused here: anything in a page is public.
constexpr std::string_view kKeyInPage =
    "proxied images are rendered on the server: a key in a page is public, "
    "so the preview shows images at their own address";

struct State {
  quorbel::RecentRenderers recent;
  OptionValues options;  // for the next render, in catalogue order
  std::string input;     // the next render's bytes, written by JavaScript
  std::string output;    // the last render's result, until released
  int32_t errorOption = -1;
  std::string errorReason;
};

State& state() {
  static State s;
  return s;
}

std::optional<size_t> keyIndex() {
  const auto catalogue = quorbel::OptionCatalogue();
  for (size_t i = 0; i < catalogue.size(); ++i) {
    if (catalogue[i].secret) return i;
  }
  return std::nullopt;
}

}  // namespace

// Room for `size` bytes of input: where JavaScript writes them, or 0 when
// memory cannot grow that far. The input is then cut to `used` bytes by
// qmw_input_used.
QMW_EXPORT char* qmw_input(size_t size) {
  State& s = state();
  try {
    std::string().swap(s.input);
    s.input.resize(size);
    return s.input.data();
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
}

QMW_EXPORT void qmw_input_used(size_t used) {
  State& s = state();
  if (used < s.input.size()) s.input.resize(used);
}

// Options for the next render: none, then each set one in catalogue order
// with its value in the text form of quorbel_markdown_options_set, written
// into room from qmw_option_value.
QMW_EXPORT void qmw_options_clear() { state().options.clear(); }

QMW_EXPORT char* qmw_option_value(size_t index, size_t size) {
  State& s = state();
  try {
    s.options.emplace_back(index, std::string(size, '\0'));
    return s.options.back().second.data();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Renders the input with the options and releases the input: kDone (the
// result is at qmw_output, qmw_output_size), kRefused (qmw_error_option and
// qmw_error_reason say why) or kOutOfMemory.
QMW_EXPORT int32_t qmw_render() {
  State& s = state();
  s.errorOption = -1;
  s.errorReason.clear();
  std::string().swap(s.output);
  std::string input = std::move(s.input);
  std::string().swap(s.input);
  static const std::optional<size_t> key = keyIndex();
  try {
    if (s.options.empty()) {
      s.output = quorbel::RenderSafeHtmlReleasingInput(std::move(input));
      return kDone;
    }
    for (const auto& [index, value] : s.options) {
      if (key && index == *key && !value.empty()) {
        s.errorOption = static_cast<int32_t>(index);
        s.errorReason = kKeyInPage;
        return kRefused;
      }
    }
    const quorbel::SafeHtmlRenderer renderer = s.recent.Get(s.options);
    s.output = renderer.RenderReleasingInput(std::move(input));
    return kDone;
  } catch (const quorbel::OptionError& e) {
    s.errorOption = e.option() == quorbel::OptionError::kNoOption
                        ? -1
                        : static_cast<int32_t>(e.option());
    // An image proxy without its key: the key cannot be given here.
    s.errorReason = key && e.option() == *key ? kKeyInPage : e.reason();
    return kRefused;
  } catch (const std::bad_alloc&) {
    std::string().swap(s.output);
    return kOutOfMemory;
  } catch (const std::length_error&) {
    std::string().swap(s.output);
    return kOutOfMemory;
  }
}

QMW_EXPORT const char* qmw_output() { return state().output.data(); }
QMW_EXPORT size_t qmw_output_size() { return state().output.size(); }
QMW_EXPORT void qmw_output_release() { std::string().swap(state().output); }

QMW_EXPORT int32_t qmw_error_option() { return state().errorOption; }
QMW_EXPORT const char* qmw_error_reason() { return state().errorReason.c_str(); }
