// The C interface: the product configuration, and a site's options, behind
// plain functions. No C++ exception may cross into a C caller, so every one
// is caught here.
#include "quorbel_markdown/quorbel_markdown.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorbel_markdown/safe_html.h"

// The options as set, whether they go together, the message of the last
// refusal, and what they build. Building a configuration costs about as
// much as rendering dozens of posts, so it waits for the first render after
// the options last changed instead of following every set.
struct quorbel_markdown_options {
  quorbel::SiteOptions options;
  bool usable = true;
  std::string error;
  // The catalogue index of the option `error` concerns, or -1; `reason`
  // is where the message goes on after that option's name.
  int errorOption = -1;
  size_t reasonAt = 0;

  void refused(const quorbel::OptionError& e) {
    error = e.what();
    errorOption = e.option() == quorbel::OptionError::kNoOption
                      ? -1
                      : static_cast<int>(e.option());
    reasonAt = static_cast<size_t>(e.reason() - e.what());
  }
  void clearError() {
    error.clear();
    errorOption = -1;
    reasonAt = 0;
  }

  struct Built {
    std::once_flag once;
    std::optional<quorbel::SafeHtmlRenderer> renderer;
  };
  std::unique_ptr<Built> built = std::make_unique<Built>();

  // After a change: drops what the old options built and records why the
  // new ones cannot render, if they cannot.
  void changed() {
    built = std::make_unique<Built>();
    usable = true;
    clearError();
    try {
      quorbel::CheckOptions(options);
    } catch (const quorbel::OptionError& e) {
      usable = false;
      refused(e);
    }
  }

  // The renderer, built by the first render that asks; renders on several
  // threads at once build it once. Null when the options cannot render.
  const quorbel::SafeHtmlRenderer* renderer() const {
    if (!usable) return nullptr;
    std::call_once(built->once, [this] { built->renderer.emplace(options); });
    return &*built->renderer;
  }
};

namespace {

// `html` in a NUL-terminated buffer from malloc; NULL when there is none.
char* copyOut(const std::string& html, size_t* out_len) {
  char* result = static_cast<char*>(std::malloc(html.size() + 1));
  if (result == nullptr) return nullptr;
  std::memcpy(result, html.data(), html.size());
  result[html.size()] = '\0';
  if (out_len != nullptr) *out_len = html.size();
  return result;
}

std::string_view bytes(const char* text, size_t len) {
  return text == nullptr ? std::string_view() : std::string_view(text, len);
}

quorbel_markdown_option_kind cKind(quorbel::OptionKind kind) {
  switch (kind) {
    case quorbel::OptionKind::Boolean: return QUORBEL_MARKDOWN_OPTION_BOOL;
    case quorbel::OptionKind::Text: return QUORBEL_MARKDOWN_OPTION_TEXT;
    case quorbel::OptionKind::Tokens: return QUORBEL_MARKDOWN_OPTION_TOKENS;
  }
  return QUORBEL_MARKDOWN_OPTION_TEXT;
}

}  // namespace

extern "C" char* quorbel_markdown_render(const char* text, size_t len,
                                         size_t* out_len) {
  if (out_len != nullptr) *out_len = 0;
  try {
    return copyOut(quorbel::RenderSafeHtml(bytes(text, len)), out_len);
  } catch (...) {
    // Allocation is the only thing the conversion can fail at
    // (std::bad_alloc, or std::length_error for a size no buffer can hold).
    return nullptr;
  }
}

extern "C" quorbel_markdown_options* quorbel_markdown_options_new(void) {
  try {
    return new quorbel_markdown_options;
  } catch (...) {
    return nullptr;
  }
}

extern "C" int quorbel_markdown_options_set(quorbel_markdown_options* options,
                                            const char* name,
                                            const char* value) {
  if (options == nullptr) return QUORBEL_MARKDOWN_BAD_VALUE;
  try {
    if (name == nullptr || value == nullptr) {
      options->clearError();
      options->error = "an option needs a name and a value";
      return QUORBEL_MARKDOWN_BAD_VALUE;
    }
    try {
      quorbel::SetOption(options->options, name, value);
    } catch (const quorbel::OptionError& e) {
      options->refused(e);
      return e.kind() == quorbel::OptionError::Kind::UnknownName
                 ? QUORBEL_MARKDOWN_UNKNOWN_OPTION
                 : QUORBEL_MARKDOWN_BAD_VALUE;
    }
    options->changed();
    return QUORBEL_MARKDOWN_OK;
  } catch (...) {
    // What the old options built may no longer match them.
    options->usable = false;
    options->clearError();
    options->error = "out of memory";
    return QUORBEL_MARKDOWN_NO_MEMORY;
  }
}

extern "C" const char* quorbel_markdown_options_error(
    const quorbel_markdown_options* options) {
  if (options == nullptr) return "";
  return options->error.c_str();
}

extern "C" int quorbel_markdown_options_error_option(
    const quorbel_markdown_options* options) {
  return options == nullptr ? -1 : options->errorOption;
}

extern "C" const char* quorbel_markdown_options_error_reason(
    const quorbel_markdown_options* options) {
  if (options == nullptr) return "";
  return options->error.c_str() + options->reasonAt;
}

extern "C" size_t quorbel_markdown_option_count(void) {
  return quorbel::OptionCatalogue().size();
}

extern "C" const quorbel_markdown_option_info* quorbel_markdown_option_at(
    size_t i) {
  // The C view of the catalogue, made once from the C++ one: the same
  // strings, the kinds as the C enum.
  static const std::vector<quorbel_markdown_option_info> infos = [] {
    std::vector<quorbel_markdown_option_info> all;
    for (const quorbel::OptionInfo& info : quorbel::OptionCatalogue()) {
      all.push_back({info.name, cKind(info.kind), info.defaultValue,
                     info.secret ? 1 : 0, info.summary});
    }
    return all;
  }();
  return i < infos.size() ? &infos[i] : nullptr;
}

extern "C" void quorbel_markdown_options_free(
    quorbel_markdown_options* options) {
  delete options;
}

extern "C" char* quorbel_markdown_render_with(
    const quorbel_markdown_options* options, const char* text, size_t len,
    size_t* out_len) {
  if (out_len != nullptr) *out_len = 0;
  if (options == nullptr) return quorbel_markdown_render(text, len, out_len);
  try {
    const quorbel::SafeHtmlRenderer* renderer = options->renderer();
    if (renderer == nullptr) return nullptr;
    return copyOut(renderer->Render(bytes(text, len)), out_len);
  } catch (...) {
    return nullptr;
  }
}

extern "C" const char* quorbel_markdown_version(void) {
  return QUORBEL_MARKDOWN_VERSION;
}
