// The Node.js binding: render(), renderAsync() and version over the
// library's C interface. It converts JavaScript values to the options' text
// forms and the library's refusals to JavaScript errors; every check of an
// option's value is the library's, and so is every byte of the output.
#include <napi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorbel_markdown.h"

namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using Output = std::unique_ptr<char, FreeDeleter>;

// What JavaScript type an option takes: a boolean; a string; or, for lists
// of tokens, a string of space-separated tokens or an array of strings.
enum class Kind { Boolean, Text, Tokens };

struct OptionSpec {
  const char* js;  // the name a JavaScript caller writes
  const char* c;   // the name the C interface takes
  Kind kind;
};

// In the order the options are set in: image_proxy before its key.
constexpr OptionSpec kOptionSpecs[] = {
    {"hardBreaks", "hard_breaks", Kind::Boolean},
    {"typography", "typography", Kind::Boolean},
    {"codeLanguageClass", "code_language_class", Kind::Boolean},
    {"headingIds", "heading_ids", Kind::Boolean},
    {"footnotes", "footnotes", Kind::Boolean},
    {"idPrefix", "id_prefix", Kind::Text},
    {"linkRel", "link_rel", Kind::Tokens},
    {"linksNewTab", "links_new_tab", Kind::Boolean},
    {"imageProxy", "image_proxy", Kind::Text},
    {"imageProxyKey", "image_proxy_key", Kind::Text},
    {"urlSchemes", "url_schemes", Kind::Tokens},
};
constexpr size_t kOptionCount = sizeof kOptionSpecs / sizeof kOptionSpecs[0];

const char kOptionList[] =
    "hardBreaks, typography, codeLanguageClass, headingIds, footnotes, "
    "idPrefix, linkRel, linksNewTab, imageProxy, imageProxyKey, urlSchemes";

// Options in their text forms, in the order of kOptionSpecs: what the C
// interface takes, and what identifies a set of options in the cache.
using OptionValues = std::vector<std::pair<size_t, std::string>>;
using OptionsPtr = std::shared_ptr<const quorbel_markdown_options>;

// The library's message with the option names a JavaScript caller wrote.
// Its messages name an option first ("id_prefix: ...", "image_proxy is set
// without image_proxy_key: ...") and may then quote the refused value, which
// must stay as given: only a name at the start and one after "without " are
// spelled anew.
const char* jsName(std::string_view word) {
  for (const OptionSpec& spec : kOptionSpecs) {
    if (word == spec.c) return spec.js;
  }
  return nullptr;
}

std::string jsSpelling(std::string_view message) {
  auto isNameChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  std::string out;
  size_t done = 0;
  auto respell = [&](size_t at) {
    size_t end = at;
    while (end < message.size() && isNameChar(message[end])) ++end;
    if (const char* name = jsName(message.substr(at, end - at))) {
      out.append(message.substr(done, at - done));
      out += name;
      done = end;
    }
  };
  respell(0);
  constexpr std::string_view kWithout = " without ";
  const size_t without = message.find(kWithout);
  if (without != std::string_view::npos && without >= done &&
      message.find('"') > without) {
    respell(without + kWithout.size());
  }
  out.append(message.substr(done));
  return out;
}

// How a value shows in a message: its typeof, with null and arrays told
// apart. Never the value itself, which may be the proxy's key.
std::string typeName(const Napi::Value& value) {
  switch (value.Type()) {
    case napi_undefined: return "undefined";
    case napi_null: return "null";
    case napi_boolean: return "boolean";
    case napi_number: return "number";
    case napi_string: return "string";
    case napi_symbol: return "symbol";
    case napi_function: return "function";
    case napi_bigint: return "bigint";
    case napi_external: return "external";
    case napi_object: return value.IsArray() ? "array" : "object";
  }
  return "value";
}

[[noreturn]] void throwTypeError(Napi::Env env, const std::string& message) {
  throw Napi::TypeError::New(env, message);
}

[[noreturn]] void throwRangeError(Napi::Env env, const std::string& message) {
  throw Napi::RangeError::New(env, message);
}

// The UTF-8 form of a string value, which the C interface takes up to its
// first NUL: a NUL inside is refused rather than cut at.
std::string utf8Value(const char* name, const Napi::Value& value) {
  std::string text = value.As<Napi::String>().Utf8Value();
  if (text.find('\0') != std::string::npos) {
    throwRangeError(value.Env(), std::string(name) +
                                     ": a NUL character cannot appear in it");
  }
  return text;
}

std::string textOf(const OptionSpec& spec, const Napi::Value& value) {
  const Napi::Env env = value.Env();
  switch (spec.kind) {
    case Kind::Boolean:
      if (!value.IsBoolean()) {
        throwTypeError(env, std::string(spec.js) + " must be a boolean, not " +
                                typeName(value));
      }
      return value.As<Napi::Boolean>().Value() ? "true" : "false";
    case Kind::Text:
      if (!value.IsString()) {
        throwTypeError(env, std::string(spec.js) + " must be a string, not " +
                                typeName(value));
      }
      return utf8Value(spec.js, value);
    case Kind::Tokens:
      if (value.IsString()) return utf8Value(spec.js, value);
      if (value.IsArray()) {
        const Napi::Array items = value.As<Napi::Array>();
        std::string joined;
        for (uint32_t i = 0; i < items.Length(); ++i) {
          const Napi::Value item = items.Get(i);
          if (!item.IsString()) {
            throwTypeError(env, std::string(spec.js) +
                                    " must hold strings, not " + typeName(item));
          }
          if (i > 0) joined += ' ';
          joined += utf8Value(spec.js, item);
        }
        return joined;
      }
      throwTypeError(env, std::string(spec.js) +
                              " must be a string or an array of strings, not " +
                              typeName(value));
  }
  throwTypeError(env, "unknown option kind");
}

// The options object a caller passed (undefined or null: none) in text
// form; TypeError for an unknown name or a value of the wrong type. An
// option whose value is undefined is left at its default, as JavaScript
// callers expect of `{ idPrefix: config.prefix }` with no prefix configured.
OptionValues optionValues(const Napi::Value& options) {
  OptionValues values;
  if (options.IsUndefined() || options.IsNull()) return values;
  const Napi::Env env = options.Env();
  if (options.Type() != napi_object || options.IsArray()) {
    throwTypeError(env, "options must be an object, not " + typeName(options));
  }
  const Napi::Object object = options.As<Napi::Object>();
  const Napi::Array names = object.GetPropertyNames();
  for (uint32_t i = 0; i < names.Length(); ++i) {
    const Napi::Value key = names.Get(i);
    const std::string name = key.ToString().Utf8Value();
    size_t index = kOptionCount;
    for (size_t s = 0; s < kOptionCount; ++s) {
      if (name == kOptionSpecs[s].js) index = s;
    }
    if (index == kOptionCount) {
      throwTypeError(env, "unknown option \"" + name + "\"; the options are " +
                              kOptionList);
    }
    const Napi::Value value = object.Get(key);
    if (value.IsUndefined()) continue;
    values.emplace_back(index, textOf(kOptionSpecs[index], value));
  }
  std::sort(values.begin(), values.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return values;
}

// Options built by the library. A refused value, or options that do not go
// together (a proxy without its key), is a RangeError with the library's
// one-line reason.
OptionsPtr buildOptions(Napi::Env env, const OptionValues& values) {
  std::shared_ptr<quorbel_markdown_options> options(
      quorbel_markdown_options_new(), quorbel_markdown_options_free);
  if (!options) throw Napi::Error::New(env, "quorbel-markdown: out of memory");
  for (const auto& [index, text] : values) {
    const int code = quorbel_markdown_options_set(
        options.get(), kOptionSpecs[index].c, text.c_str());
    switch (code) {
      case QUORBEL_MARKDOWN_OK:
        break;
      case QUORBEL_MARKDOWN_NO_MEMORY:
        throw Napi::Error::New(env, "quorbel-markdown: out of memory");
      case QUORBEL_MARKDOWN_UNKNOWN_OPTION:
        // Names were checked against kOptionSpecs: a library that does not
        // know one is older than this binding.
        throwTypeError(env, jsSpelling(quorbel_markdown_options_error(
                                options.get())));
      default:
        throwRangeError(env, jsSpelling(quorbel_markdown_options_error(
                                 options.get())));
    }
  }
  const char* error = quorbel_markdown_options_error(options.get());
  if (error[0] != '\0') throwRangeError(env, jsSpelling(error));
  return options;
}

// The options last used in this JavaScript environment, most recent first,
// so that a server rendering every post with one options object builds it
// once. Touched only on the environment's own thread; a render in flight
// holds its own reference.
class OptionsCache {
 public:
  OptionsPtr get(Napi::Env env, const OptionValues& values) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == values) {
        std::rotate(entries_.begin(), it, it + 1);
        return entries_.front().second;
      }
    }
    OptionsPtr built = buildOptions(env, values);
    if (entries_.size() == kSize) entries_.pop_back();
    entries_.emplace(entries_.begin(), values, built);
    return built;
  }

 private:
  static constexpr size_t kSize = 8;
  std::vector<std::pair<OptionValues, OptionsPtr>> entries_;
};

// nullptr for no options: the program's own entry, with no options object.
OptionsPtr optionsFor(const Napi::Value& options) {
  const OptionValues values = optionValues(options);
  if (values.empty()) return nullptr;
  const Napi::Env env = options.Env();
  OptionsCache* cache = env.GetInstanceData<OptionsCache>();
  return cache->get(env, values);
}

// The bytes to render and the kind of value to give back.
struct Input {
  bool isString = false;
  // A string's UTF-8 form or a copy of the bytes, which moves with the
  // Input; or else a Buffer's own memory, for a render during the call.
  std::string owned;
  const char* borrowed = nullptr;
  size_t borrowedSize = 0;
  bool isBorrowed = false;

  std::string_view bytes() const {
    return isBorrowed ? std::string_view(borrowed, borrowedSize)
                      : std::string_view(owned);
  }
};

// `copy`: take the bytes of a Buffer, for a render on another thread, while
// JavaScript may change or release it.
Input readInput(const char* function, const Napi::Value& value, bool copy) {
  Input in;
  if (value.IsString()) {
    in.isString = true;
    in.owned = value.As<Napi::String>().Utf8Value();
    return in;
  }
  if (value.IsTypedArray() &&
      value.As<Napi::TypedArray>().TypedArrayType() == napi_uint8_array) {
    const auto bytes = value.As<Napi::Uint8Array>();
    const char* data = reinterpret_cast<const char*>(bytes.Data());
    const size_t size = data == nullptr ? 0 : bytes.ByteLength();
    if (copy) {
      in.owned.assign(data == nullptr ? "" : data, size);
    } else {
      in.isBorrowed = true;
      in.borrowed = data;
      in.borrowedSize = size;
    }
    return in;
  }
  throwTypeError(value.Env(), std::string(function) +
                                  "() takes a string, a Buffer or a "
                                  "Uint8Array, not " + typeName(value));
}

Output renderBytes(const quorbel_markdown_options* options, const Input& in,
                   size_t* outSize) {
  const std::string_view bytes = in.bytes();
  return Output(options == nullptr
                    ? quorbel_markdown_render(bytes.data(), bytes.size(),
                                              outSize)
                    : quorbel_markdown_render_with(options, bytes.data(),
                                                   bytes.size(), outSize));
}

// A string for a string, a Buffer (of its own memory, which the garbage
// collector accounts for) for bytes.
Napi::Value result(Napi::Env env, bool isString, const char* data,
                   size_t size) {
  if (isString) return Napi::String::New(env, data, size);
  return Napi::Buffer<char>::Copy(env, data, size);
}

Napi::Value Render(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  const Input in = readInput("render", info[0], false);
  const OptionsPtr options = optionsFor(info[1]);
  size_t outSize = 0;
  // Accepted options render, so a null result means memory ran out.
  const Output out = renderBytes(options.get(), in, &outSize);
  if (!out) throw Napi::Error::New(env, "quorbel-markdown: out of memory");
  return result(env, in.isString, out.get(), outSize);
}

// One render on libuv's thread pool, settling a promise on the JavaScript
// thread. The input and the options it holds are its own, so nothing it
// reads while it works belongs to JavaScript.
class RenderWorker : public Napi::AsyncWorker {
 public:
  RenderWorker(Napi::Env env, Input in, OptionsPtr options)
      : Napi::AsyncWorker(env, "quorbel-markdown:renderAsync"),
        deferred_(Napi::Promise::Deferred::New(env)),
        in_(std::move(in)),
        options_(std::move(options)) {}

  Napi::Promise Promise() const { return deferred_.Promise(); }

 protected:
  void Execute() override {
    out_ = renderBytes(options_.get(), in_, &outSize_);
    if (!out_) SetError("quorbel-markdown: out of memory");
  }

  void OnOK() override {
    const Napi::Env env = Env();
    // An output too long for a JavaScript string rejects, as a string
    // that long would throw from render().
    try {
      const Napi::Value value =
          result(env, in_.isString, out_.get(), outSize_);
      out_.reset();
      deferred_.Resolve(value);
    } catch (const Napi::Error& e) {
      deferred_.Reject(e.Value());
    }
  }

  void OnError(const Napi::Error& e) override { deferred_.Reject(e.Value()); }

 private:
  Napi::Promise::Deferred deferred_;
  Input in_;
  OptionsPtr options_;
  Output out_;
  size_t outSize_ = 0;
};

Napi::Value RenderAsync(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  Input in;
  OptionsPtr options;
  try {
    in = readInput("renderAsync", info[0], true);
    options = optionsFor(info[1]);
  } catch (const Napi::Error& e) {
    // Every refusal of renderAsync is a rejected promise, never a throw.
    auto deferred = Napi::Promise::Deferred::New(env);
    deferred.Reject(e.Value());
    return deferred.Promise();
  }
  auto* worker = new RenderWorker(env, std::move(in), std::move(options));
  const Napi::Promise promise = worker->Promise();
  worker->Queue();  // the worker deletes itself once the promise settles
  return promise;
}

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  env.SetInstanceData(new OptionsCache);
  exports.Set("render", Napi::Function::New(env, Render, "render"));
  exports.Set("renderAsync",
              Napi::Function::New(env, RenderAsync, "renderAsync"));
  exports.Set("version", Napi::String::New(env, quorbel_markdown_version()));
  return exports;
}

}  // namespace

NODE_API_MODULE(quorbel_markdown, Init)
