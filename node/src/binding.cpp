// The Node.js binding: render(), renderAsync(), options and version over
// the library's C++ interface. It converts JavaScript values to the
// options' text forms and the library's refusals to JavaScript errors; every
// check of an option's value is the library's, and so is every byte of the
// output. What options there are, how JavaScript spells them and what type
// each takes come from the library's option catalogue when the binding
// loads.
#include <napi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <quorbel_markdown.h>
#include <quorbel_markdown/recent_renderers.h>
#include <quorbel_markdown/safe_html.h>
#include <quorbel_markdown/site_options.h>

#include "string_conversion.h"

namespace {

using quorbel::OptionKind;
using quorbel::SafeHtmlRenderer;
using OptionValues = quorbel::RecentRenderers::OptionValues;

constexpr const char* kOutOfMemory = "quorbel-markdown: out of memory";

// An option's name as a JavaScript property: the catalogue's name in lower
// camel case (link_rel: linkRel).
std::string camelCase(std::string_view name) {
  std::string out;
  bool upper = false;
  for (const char c : name) {
    if (c == '_') {
      upper = true;
    } else {
      out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      upper = false;
    }
  }
  return out;
}

// One option as JavaScript sees it.
struct Option {
  std::string name;  // the property a caller writes
  OptionKind kind;
};

// The catalogue in JavaScript spelling, in its order (an option's place is
// its catalogue index); the same for every environment of the process.
struct Options {
  std::vector<Option> all;
  std::string list;  // "hardBreaks, typography, ..."
};

const Options& options() {
  static const Options built = [] {
    Options o;
    for (const quorbel::OptionInfo& info : quorbel::OptionCatalogue()) {
      o.all.push_back({camelCase(info.name), info.kind});
      if (!o.list.empty()) o.list += ", ";
      o.list += o.all.back().name;
    }
    return o;
  }();
  return built;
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

// The UTF-8 form of a string value, refusing a NUL inside: the C
// interface ends a value at its first NUL, and no interface takes one.
std::string utf8Value(const std::string& name, const Napi::Value& value) {
  std::string text = value.As<Napi::String>().Utf8Value();
  if (text.find('\0') != std::string::npos) {
    throwRangeError(value.Env(), name + ": a NUL character cannot appear in it");
  }
  return text;
}

// The text form of one option's value; TypeError when the JavaScript type
// is not the option's: a boolean; a string; or, for a list of tokens, a
// string of space-separated tokens or an array of strings.
std::string textOf(const Option& option, const Napi::Value& value) {
  const Napi::Env env = value.Env();
  const std::string& name = option.name;
  switch (option.kind) {
    case OptionKind::Boolean:
      if (!value.IsBoolean()) {
        throwTypeError(env, name + " must be a boolean, not " + typeName(value));
      }
      return value.As<Napi::Boolean>().Value() ? "true" : "false";
    case OptionKind::Text:
      if (!value.IsString()) {
        throwTypeError(env, name + " must be a string, not " + typeName(value));
      }
      return utf8Value(name, value);
    case OptionKind::Tokens:
      if (value.IsString()) return utf8Value(name, value);
      if (value.IsArray()) {
        const Napi::Array items = value.As<Napi::Array>();
        std::string joined;
        for (uint32_t i = 0; i < items.Length(); ++i) {
          const Napi::Value item = items.Get(i);
          if (!item.IsString()) {
            throwTypeError(env, name + " must hold strings, not " + typeName(item));
          }
          if (i > 0) joined += ' ';
          joined += utf8Value(name, item);
        }
        return joined;
      }
      throwTypeError(env, name + " must be a string or an array of strings, not " +
                              typeName(value));
  }
  throwTypeError(env, "an option of a kind this binding does not know");
}

// The options object a caller passed (undefined or null: none) in text
// form, in catalogue order; TypeError for an unknown name or a value of the
// wrong type. An option whose value is undefined is left at its default, as
// JavaScript callers expect of `{ idPrefix: config.prefix }` with no prefix
// configured.
OptionValues optionValues(const Napi::Value& given) {
  OptionValues values;
  if (given.IsUndefined() || given.IsNull()) return values;
  const Napi::Env env = given.Env();
  if (given.Type() != napi_object || given.IsArray()) {
    throwTypeError(env, "options must be an object, not " + typeName(given));
  }
  const std::vector<Option>& all = options().all;
  const Napi::Object object = given.As<Napi::Object>();
  const Napi::Array names = object.GetPropertyNames();
  for (uint32_t i = 0; i < names.Length(); ++i) {
    const Napi::Value key = names.Get(i);
    const std::string name = key.ToString().Utf8Value();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const Option& o) { return o.name == name; });
    if (found == all.end()) {
      throwTypeError(env, "unknown option \"" + name + "\"; the options are " +
                              options().list);
    }
    const Napi::Value value = object.Get(key);
    if (value.IsUndefined()) continue;
    values.emplace_back(static_cast<size_t>(found - all.begin()),
                        textOf(*found, value));
  }
  std::sort(values.begin(), values.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return values;
}

// The renderer for the options a caller passed, from this environment's
// renderers of the option sets used last (so that a server rendering every
// post with one options object builds it once); none for no options. A
// refused value, or options that do not go together (a proxy without its
// key), is a RangeError naming the option as JavaScript spells it.
std::optional<SafeHtmlRenderer> rendererFor(const Napi::Value& given) {
  const OptionValues values = optionValues(given);
  if (values.empty()) return std::nullopt;
  const Napi::Env env = given.Env();
  // Touched only on the environment's own thread.
  auto* recent = env.GetInstanceData<quorbel::RecentRenderers>();
  try {
    return recent->Get(values);
  } catch (const quorbel::OptionError& e) {
    if (e.option() >= options().all.size()) throwTypeError(env, e.what());
    throwRangeError(env, options().all[e.option()].name + ": " + e.reason());
  } catch (const std::bad_alloc&) {
    throw Napi::Error::New(env, kOutOfMemory);
  }
}

// The bytes to render and the kind of value to give back.
struct Input {
  bool isString = false;
  // A string's UTF-8 form or a copy of the bytes, which moves with the
  // Input; or else a Buffer's own memory, for a render during the call.
  std::unique_ptr<char[]> owned;
  const char* data = nullptr;
  size_t size = 0;

  std::string_view bytes() const { return std::string_view(data, size); }
};

// The UTF-8 form of the JavaScript string `value` into `in`: its UTF-16
// units, which V8 copies out as they are, encoded here in one pass into room
// for the longest it can be (three bytes a unit).
void readString(Napi::Env env, Napi::Value value, Input& in) {
  size_t units = 0;
  napi_status status =
      napi_get_value_string_utf16(env, value, nullptr, 0, &units);
  NAPI_THROW_IF_FAILED_VOID(env, status);
  // And a unit for the NUL that V8 writes after the text.
  const std::unique_ptr<char16_t[]> utf16(new char16_t[units + 1]);
  status = napi_get_value_string_utf16(env, value, utf16.get(), units + 1, &units);
  NAPI_THROW_IF_FAILED_VOID(env, status);
  in.owned.reset(new char[3 * units + 1]);
  in.size = quorbel_node::Utf8OfUtf16(utf16.get(), units, in.owned.get());
  in.data = in.owned.get();
}

// `copy`: take the bytes of a Buffer, for a render on another thread, while
// JavaScript may change or release it.
Input readInput(const char* function, const Napi::Value& value, bool copy) {
  Input in;
  if (value.IsString()) {
    in.isString = true;
    readString(value.Env(), value, in);
    return in;
  }
  if (value.IsTypedArray() &&
      value.As<Napi::TypedArray>().TypedArrayType() == napi_uint8_array) {
    const auto bytes = value.As<Napi::Uint8Array>();
    const char* data = reinterpret_cast<const char*>(bytes.Data());
    const size_t size = data == nullptr ? 0 : bytes.ByteLength();
    in.size = size;
    if (copy && size > 0) {
      in.owned.reset(new char[size]);
      std::memcpy(in.owned.get(), data, size);
      in.data = in.owned.get();
    } else if (!copy) {
      in.data = data;
    }
    return in;
  }
  throwTypeError(value.Env(), std::string(function) +
                                  "() takes a string, a Buffer or a "
                                  "Uint8Array, not " + typeName(value));
}

// The sanitized HTML for `in`: by `renderer`, or the program's own output.
// Safe on any thread. Throws std::bad_alloc when memory runs out.
std::string renderBytes(const std::optional<SafeHtmlRenderer>& renderer,
                        const Input& in) {
  return renderer ? renderer->Render(in.bytes())
                  : quorbel::RenderSafeHtml(in.bytes());
}

// A string for a string, a Buffer (of its own memory, which the garbage
// collector accounts for) for bytes. The string is made from UTF-16 decoded
// here, in one pass, where V8's own decoder would read the bytes twice.
Napi::Value result(Napi::Env env, bool isString, const std::string& html) {
  if (!isString) return Napi::Buffer<char>::Copy(env, html.data(), html.size());
  // Room without the zeroing a std::u16string would do first.
  const std::unique_ptr<char16_t[]> utf16(new (std::nothrow) char16_t[html.size() + 1]);
  const size_t units = utf16 ? quorbel_node::Utf16OfUtf8(html, utf16.get()) : SIZE_MAX;
  if (units == SIZE_MAX) return Napi::String::New(env, html.data(), html.size());
  napi_value string;
  const napi_status status =
      napi_create_string_utf16(env, utf16.get(), units, &string);
  NAPI_THROW_IF_FAILED(env, status, Napi::Value());
  return Napi::Value(env, string);
}

Napi::Value Render(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  const Input in = readInput("render", info[0], false);
  const std::optional<SafeHtmlRenderer> renderer = rendererFor(info[1]);
  std::string html;
  try {
    html = renderBytes(renderer, in);
  } catch (const std::bad_alloc&) {
    throw Napi::Error::New(env, kOutOfMemory);
  }
  return result(env, in.isString, html);
}

// One render on libuv's thread pool, settling a promise on the JavaScript
// thread. The input and the renderer it holds are its own (a renderer's
// copies share what it built, which never changes), so nothing it reads
// while it works belongs to JavaScript.
class RenderWorker : public Napi::AsyncWorker {
 public:
  RenderWorker(Napi::Env env, Input in, std::optional<SafeHtmlRenderer> renderer)
      : Napi::AsyncWorker(env, "quorbel-markdown:renderAsync"),
        deferred_(Napi::Promise::Deferred::New(env)),
        in_(std::move(in)),
        renderer_(std::move(renderer)) {}

  Napi::Promise Promise() const { return deferred_.Promise(); }

 protected:
  void Execute() override {
    try {
      out_ = renderBytes(renderer_, in_);
    } catch (const std::bad_alloc&) {
      SetError(kOutOfMemory);
    }
  }

  void OnOK() override {
    const Napi::Env env = Env();
    // An output too long for a JavaScript string rejects, as a string
    // that long would throw from render().
    try {
      const Napi::Value value = result(env, in_.isString, out_);
      std::string().swap(out_);
      deferred_.Resolve(value);
    } catch (const Napi::Error& e) {
      deferred_.Reject(e.Value());
    }
  }

  void OnError(const Napi::Error& e) override { deferred_.Reject(e.Value()); }

 private:
  Napi::Promise::Deferred deferred_;
  Input in_;
  std::optional<SafeHtmlRenderer> renderer_;
  std::string out_;
};

Napi::Value RenderAsync(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  Input in;
  std::optional<SafeHtmlRenderer> renderer;
  try {
    in = readInput("renderAsync", info[0], true);
    renderer = rendererFor(info[1]);
  } catch (const Napi::Error& e) {
    // Every refusal of renderAsync is a rejected promise, never a throw.
    auto deferred = Napi::Promise::Deferred::New(env);
    deferred.Reject(e.Value());
    return deferred.Promise();
  }
  auto* worker = new RenderWorker(env, std::move(in), std::move(renderer));
  const Napi::Promise promise = worker->Promise();
  worker->Queue();  // the worker deletes itself once the promise settles
  return promise;
}

// `options`: every option as { name, kind, default, secret, summary }, in
// the catalogue's order, frozen. `default` is the value that gives the
// program's output, as render takes it.
Napi::Array optionList(Napi::Env env) {
  const auto catalogue = quorbel::OptionCatalogue();
  Napi::Array list = Napi::Array::New(env, catalogue.size());
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const quorbel::OptionInfo& info = catalogue[i];
    Napi::Object entry = Napi::Object::New(env);
    entry.Set("name", options().all[i].name);
    entry.Set("kind", quorbel::OptionKindName(info.kind));
    if (info.kind == OptionKind::Boolean) {
      entry.Set("default", std::string_view(info.defaultValue) == "true");
    } else {
      entry.Set("default", info.defaultValue);
    }
    entry.Set("secret", info.secret);
    entry.Set("summary", info.summary);
    entry.Freeze();
    list.Set(static_cast<uint32_t>(i), entry);
  }
  list.Freeze();
  return list;
}

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  env.SetInstanceData(new quorbel::RecentRenderers);
  exports.Set("render", Napi::Function::New(env, Render, "render"));
  exports.Set("renderAsync",
              Napi::Function::New(env, RenderAsync, "renderAsync"));
  exports.Set("options", optionList(env));
  exports.Set("version", Napi::String::New(env, quorbel_markdown_version()));
  return exports;
}

}  // namespace

NODE_API_MODULE(quorbel_markdown, Init)
