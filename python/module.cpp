// The Python module quorbel_markdown._core: render(), Renderer and
// __version__ over the library's C interface. It converts Python values to
// the options' text forms and the library's refusals to Python exceptions;
// every check of a value is the library's.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorbel_markdown.h"

namespace py = pybind11;

namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// What Python type an option takes: bool; str; or, for lists of tokens, a
// str of space-separated tokens or a list or tuple of str.
enum class Kind { Boolean, Text, Tokens };

struct OptionSpec {
  const char* name;
  Kind kind;
};

// In the order the options are set in, which is also the order of repr():
// image_proxy before its key.
constexpr OptionSpec kOptionSpecs[] = {
    {"hard_breaks", Kind::Boolean},      {"typography", Kind::Boolean},
    {"code_language_class", Kind::Boolean}, {"heading_ids", Kind::Boolean},
    {"footnotes", Kind::Boolean},        {"id_prefix", Kind::Text},
    {"link_rel", Kind::Tokens},          {"links_new_tab", Kind::Boolean},
    {"image_proxy", Kind::Text},         {"image_proxy_key", Kind::Text},
    {"url_schemes", Kind::Tokens},
};
constexpr size_t kOptionCount = sizeof kOptionSpecs / sizeof kOptionSpecs[0];
// The one value no message and no repr may show.
constexpr std::string_view kSecretOption = "image_proxy_key";

const char kOptionList[] =
    "hard_breaks, typography, code_language_class, heading_ids, footnotes, "
    "id_prefix, link_rel, links_new_tab, image_proxy, image_proxy_key, "
    "url_schemes";

// Options given as keyword arguments, in their text forms, in the order of
// kOptionSpecs: the form the C interface takes, and what identifies a set of
// options in render()'s cache (unlike the Python values, where 1 == True).
using OptionValues = std::vector<std::pair<size_t, std::string>>;

using OptionsPtr = std::shared_ptr<const quorbel_markdown_options>;

std::string typeName(PyObject* value) { return Py_TYPE(value)->tp_name; }

// The UTF-8 form of a str, refusing what the C interface cannot take. The
// messages never quote the value, which may be the proxy's key.
std::string utf8Value(const char* name, PyObject* value) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(value, &size);
  if (data == nullptr) {
    PyErr_Clear();
    throw py::value_error(std::string(name) +
                          ": not encodable as UTF-8 (it holds a lone "
                          "surrogate)");
  }
  std::string text(data, static_cast<size_t>(size));
  if (text.find('\0') != std::string::npos) {
    throw py::value_error(std::string(name) +
                          ": a NUL character cannot appear in it");
  }
  return text;
}

// The text form of one keyword argument's value; TypeError when the Python
// type is not the option's.
std::string textOf(const OptionSpec& spec, PyObject* value) {
  switch (spec.kind) {
    case Kind::Boolean:
      if (!PyBool_Check(value)) {
        throw py::type_error(std::string(spec.name) + " must be a bool, not " +
                             typeName(value));
      }
      return value == Py_True ? "true" : "false";
    case Kind::Text:
      if (!PyUnicode_Check(value)) {
        throw py::type_error(std::string(spec.name) + " must be a str, not " +
                             typeName(value));
      }
      return utf8Value(spec.name, value);
    case Kind::Tokens:
      if (PyUnicode_Check(value)) return utf8Value(spec.name, value);
      if (PyList_Check(value) || PyTuple_Check(value)) {
        // A list cannot change under us: the GIL is held throughout.
        PyObject* fast = value;
        const Py_ssize_t count = PySequence_Fast_GET_SIZE(fast);
        std::string joined;
        for (Py_ssize_t i = 0; i < count; ++i) {
          PyObject* item = PySequence_Fast_GET_ITEM(fast, i);
          if (!PyUnicode_Check(item)) {
            throw py::type_error(std::string(spec.name) + " must hold str, not " +
                                 typeName(item));
          }
          if (i > 0) joined += ' ';
          joined += utf8Value(spec.name, item);
        }
        return joined;
      }
      throw py::type_error(std::string(spec.name) +
                           " must be a str or a list or tuple of str, not " +
                           typeName(value));
  }
  throw std::logic_error("unknown option kind");
}

// The option named by a keyword, a str; nullptr for none. Compared without
// encoding, so that any str is merely unknown.
const OptionSpec* findSpec(PyObject* name, size_t* index) {
  for (size_t i = 0; i < kOptionCount; ++i) {
    if (PyUnicode_CompareWithASCIIString(name, kOptionSpecs[i].name) == 0) {
      *index = i;
      return &kOptionSpecs[i];
    }
  }
  return nullptr;
}

// The keyword arguments of `function` as options; TypeError for an unknown
// name or a value of the wrong type.
OptionValues optionValues(const char* function, const py::dict& kwargs) {
  OptionValues values;
  values.reserve(kwargs.size());
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  Py_ssize_t position = 0;
  while (PyDict_Next(kwargs.ptr(), &position, &key, &value)) {
    size_t index = 0;
    const OptionSpec* spec = findSpec(key, &index);
    if (spec == nullptr) {
      throw py::type_error(std::string(function) +
                           "() got an unexpected keyword argument " +
                           py::repr(key).cast<std::string>() +
                           "; the options are " + kOptionList);
    }
    values.emplace_back(index, textOf(*spec, value));
  }
  std::sort(values.begin(), values.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return values;
}

// Raises `type` with the library's message, which quotes what it refused
// as given, bytes that are not UTF-8 included.
[[noreturn]] void raiseLibraryError(PyObject* type, const char* message) {
  PyObject* text = PyUnicode_DecodeUTF8(
      message, static_cast<Py_ssize_t>(std::strlen(message)), "backslashreplace");
  if (text != nullptr) {
    PyErr_SetObject(type, text);
    Py_DECREF(text);
  }
  throw py::error_already_set();
}

// Options built by the library from their text forms. A refused value or
// options that do not go together raise ValueError with the library's
// reason; an unknown name raises `unknownName`.
OptionsPtr buildOptions(
    const std::vector<std::pair<std::string, std::string>>& named,
    PyObject* unknownName) {
  std::shared_ptr<quorbel_markdown_options> options(
      quorbel_markdown_options_new(), quorbel_markdown_options_free);
  if (!options) throw std::bad_alloc();
  for (const auto& [name, value] : named) {
    const int code =
        quorbel_markdown_options_set(options.get(), name.c_str(), value.c_str());
    switch (code) {
      case QUORBEL_MARKDOWN_OK:
        break;
      case QUORBEL_MARKDOWN_UNKNOWN_OPTION:
        raiseLibraryError(unknownName,
                          quorbel_markdown_options_error(options.get()));
      case QUORBEL_MARKDOWN_NO_MEMORY:
        throw std::bad_alloc();
      default:
        raiseLibraryError(PyExc_ValueError,
                          quorbel_markdown_options_error(options.get()));
    }
  }
  // Each value may be fine and the whole still refused (a proxy without
  // its key).
  const char* error = quorbel_markdown_options_error(options.get());
  if (error[0] != '\0') raiseLibraryError(PyExc_ValueError, error);
  return options;
}

OptionsPtr buildOptions(const OptionValues& values) {
  std::vector<std::pair<std::string, std::string>> named;
  named.reserve(values.size());
  for (const auto& [index, text] : values) {
    named.emplace_back(kOptionSpecs[index].name, text);
  }
  // Names were checked against kOptionSpecs; one the library does not know
  // would be a mistake of this module, shown as the caller's TypeError.
  return buildOptions(named, PyExc_TypeError);
}

// render()'s options last used, most recent first, so that a loop calling
// render(text, **same_options) builds them once. Only touched with the GIL
// held; a render in progress keeps its options alive through its own
// reference when the cache lets them go.
class OptionsCache {
 public:
  OptionsPtr get(const OptionValues& values) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == values) {
        std::rotate(entries_.begin(), it, it + 1);
        return entries_.front().second;
      }
    }
    OptionsPtr built = buildOptions(values);
    if (entries_.size() == kSize) entries_.pop_back();
    entries_.emplace(entries_.begin(), values, built);
    return built;
  }

 private:
  static constexpr size_t kSize = 8;
  std::vector<std::pair<OptionValues, OptionsPtr>> entries_;
};

OptionsCache& optionsCache() {
  // Never destroyed: it may outlive the interpreter's last use of it.
  static auto* cache = new OptionsCache;
  return *cache;
}

// `text` rendered with `options` (nullptr: the program's defaults), as the
// same type as `text`; see kRenderDoc.
py::object renderWith(const quorbel_markdown_options* options,
                      const py::object& text) {
  PyObject* input = text.ptr();
  const bool isStr = PyUnicode_Check(input);
  py::object encoded;  // owns the UTF-8 form of a str for the call
  if (isStr) {
    encoded = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(input, "utf-8", "surrogateescape"));
    if (!encoded) throw py::error_already_set();
    input = encoded.ptr();
  } else if (!PyBytes_Check(input)) {
    throw py::type_error(std::string("render() takes str or bytes, not ") +
                         typeName(input));
  }
  // A bytes object cannot change, and `text` or `encoded` keeps it alive, so
  // its buffer can be read without the GIL.
  const char* data = PyBytes_AS_STRING(input);
  const size_t size = static_cast<size_t>(PyBytes_GET_SIZE(input));
  size_t outSize = 0;
  std::unique_ptr<char, FreeDeleter> out;
  {
    py::gil_scoped_release unlocked;
    out.reset(options == nullptr
                  ? quorbel_markdown_render(data, size, &outSize)
                  : quorbel_markdown_render_with(options, data, size, &outSize));
  }
  // Options that reach here were accepted, so NULL means memory ran out.
  if (!out) throw std::bad_alloc();
  PyObject* result =
      isStr ? PyUnicode_DecodeUTF8(out.get(), static_cast<Py_ssize_t>(outSize),
                                   "surrogateescape")
            : PyBytes_FromStringAndSize(out.get(),
                                        static_cast<Py_ssize_t>(outSize));
  if (!result) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(result);
}

py::object render(const py::object& text, const py::kwargs& kwargs) {
  // No options: the program's own entry, with no options object at all.
  if (kwargs.empty()) return renderWith(nullptr, text);
  const OptionsPtr options = optionsCache().get(optionValues("render", kwargs));
  return renderWith(options.get(), text);
}

// Options built once, for any number of documents and threads. Nothing
// changes it after construction, which is what makes sharing it safe.
class Renderer {
 public:
  Renderer(OptionsPtr options, std::string repr)
      : options_(std::move(options)), repr_(std::move(repr)) {}

  py::object render(const py::object& text) const {
    return renderWith(options_.get(), text);
  }
  const std::string& repr() const { return repr_; }

 private:
  OptionsPtr options_;
  std::string repr_;
};

// "Renderer(name=value, ...)" with the values as Python shows them, and the
// proxy's key hidden.
template <typename Items, typename Show>
std::string rendererRepr(const Items& items, Show show) {
  std::string out = "Renderer(";
  bool first = true;
  for (const auto& [name, value] : items) {
    if (!first) out += ", ";
    first = false;
    out += name;
    out += '=';
    out += name == kSecretOption ? std::string("<hidden>") : show(value);
  }
  return out + ")";
}

Renderer makeRenderer(const py::kwargs& kwargs) {
  const OptionValues values = optionValues("Renderer", kwargs);
  std::vector<std::pair<std::string_view, py::object>> shown;
  for (const auto& [index, text] : values) {
    const char* name = kOptionSpecs[index].name;
    shown.emplace_back(name, kwargs[name]);
  }
  std::string repr = rendererRepr(
      shown, [](const py::object& v) { return py::repr(v).cast<std::string>(); });
  return Renderer(buildOptions(values), std::move(repr));
}

// One name or value of an option in text form: a str, as UTF-8, or bytes as
// they are (a key read from os.environb). `label` names it in messages.
std::string textItem(py::handle item, const std::string& label) {
  if (PyBytes_Check(item.ptr())) {
    std::string text(PyBytes_AS_STRING(item.ptr()),
                     static_cast<size_t>(PyBytes_GET_SIZE(item.ptr())));
    if (text.find('\0') != std::string::npos) {
      throw py::value_error(label + ": a NUL character cannot appear in it");
    }
    return text;
  }
  if (PyUnicode_Check(item.ptr())) return utf8Value(label.c_str(), item.ptr());
  throw py::type_error(label + ": expected str or bytes, not " +
                       typeName(item.ptr()));
}

Renderer rendererFromText(const py::iterable& pairs) {
  std::vector<std::pair<std::string, std::string>> named;
  for (py::handle pair : pairs) {
    const py::tuple both = py::reinterpret_borrow<py::object>(pair);
    if (both.size() != 2) {
      throw py::type_error("options in text form are (name, value) pairs");
    }
    std::string name = textItem(both[0], "an option's name");
    std::string value = textItem(both[1], name);
    named.emplace_back(std::move(name), std::move(value));
  }
  // Text from a command line or a file: an unknown name is a bad value.
  OptionsPtr options = buildOptions(named, PyExc_ValueError);
  std::string repr = rendererRepr(named, [](const std::string& v) {
    py::object shown = py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
        v.data(), static_cast<Py_ssize_t>(v.size()), "backslashreplace"));
    if (!shown) throw py::error_already_set();
    return py::repr(shown).cast<std::string>();
  });
  return Renderer(std::move(options), std::move(repr));
}

const char kOptionsDoc[] = R"doc(Options (keyword arguments; each may be left out, and none given gives
exactly the quorbel_markdown program's output):

  hard_breaks: bool = True
      Every line end inside a paragraph is a <br/>; False keeps it a line end.
  typography: bool = True
      Curly quotes, dashes, ellipses, fractions and (c) (r) (tm) signs;
      False leaves text as typed.
  code_language_class: bool = False
      Fenced code keeps class="language-X" on its <code> (X of 1 to 40
      A-Z a-z 0-9 _ + # . -), for a highlighter; no other class survives.
  heading_ids: bool = False
      Every heading gets an id made from its text, unique within the
      document; "# Title {#id}" sets it.
  footnotes: bool = False
      [^name] references and "[^name]: text" definitions, listed at the end
      with links both ways.
  id_prefix: str = ""
      Put before every id the output keeps, and into in-page links
      (href="#x" becomes "#PREFIXx"); at most 32 of A-Z a-z 0-9 _ : . -.
      Example: id_prefix="user-content-".
  link_rel: str | list[str] = "nofollow"
      The rel of every kept link: tokens of nofollow noopener noreferrer ugc
      sponsored external, as a space-separated str or a list; "" for none.
      Example: link_rel=["nofollow", "ugc"].
  links_new_tab: bool = False
      Links to absolute addresses get target="_blank", and rel gains
      noopener noreferrer; relative links are unchanged.
  image_proxy: str = ""
      An http(s) base URL: absolute http(s) image addresses become
      BASE/HEX(HMAC-SHA1(key, url))/HEX(url). Needs image_proxy_key.
      Example: image_proxy="https://img.example.com".
  image_proxy_key: str = ""
      The proxy's secret key; never shown in a message or a repr.
  url_schemes: str | list[str] = "http https mailto"
      The URL schemes links and images may use, as a space-separated str or
      a list; javascript, vbscript, data and file are refused.
      Example: url_schemes=["http", "https", "mailto", "tel"].

An unknown keyword, or a value of another type (1 for a bool, a set for a
list), raises TypeError; a value the library refuses, or options that do not
go together (image_proxy without image_proxy_key), raise ValueError with the
library's one-line reason.)doc";

const char kRenderIntro[] = R"doc(render(text: str | bytes, **options) -> str | bytes

Converts one Markdown document to a sanitized HTML fragment, exactly as the
quorbel_markdown program does, and returns it as the same type as text.

    >>> render("He said *hi*")
    '<p>He said <em>hi</em></p>\n'
    >>> render("# Intro", heading_ids=True, id_prefix="user-content-")
    '<h1 id="user-content-intro">Intro</h1>\n'

bytes in, bytes out: the program's bytes for those bytes, NUL bytes and
invalid UTF-8 included.

str in, str out: text is encoded as UTF-8 and the result decoded from UTF-8,
both with the 'surrogateescape' error handler. A str made by decoding bytes
that way (as os.fsdecode does) therefore stands for those very bytes, and
wherever the program's output is not valid UTF-8 (it passes invalid bytes of
its input through) the result holds the same lone surrogates U+DC80..U+DCFF,
so that render(s).encode('utf-8', 'surrogateescape') is always the program's
output for s.encode('utf-8', 'surrogateescape'). Other lone surrogates in
text cannot be encoded and raise UnicodeEncodeError.

Anything else than str or bytes raises TypeError. The work runs without the
GIL, so threads render in parallel. The last few sets of options used are
kept built, so a loop over posts with the same options builds them once;
Renderer holds them explicitly.

)doc";

const char kRendererIntro[] = R"doc(Renderer(**options)

Site options built once, to render any number of documents: the same as
render(text, **options), without looking the options up on every call. One
Renderer may be shared by any number of threads at once; it cannot change.
Its repr shows the options, never image_proxy_key.

    >>> r = Renderer(link_rel="nofollow ugc", links_new_tab=True)
    >>> r.render("[docs](https://example.com)")
    '<p><a href="https://example.com" rel="nofollow ugc noopener noreferrer" target="_blank">docs</a></p>\n'

)doc";

const char kRendererRenderDoc[] = R"doc(render(self, text: str | bytes) -> str | bytes

text converted with this Renderer's options; str or bytes in and out exactly
as for quorbel_markdown.render. The GIL is released while it works.)doc";

const char kFromTextDoc[] =
    R"doc(_from_text(pairs: Iterable[tuple[str, str]]) -> Renderer

A Renderer from options in their text form, as the C interface and the
re-render's --option take them ("true" or "false" for a boolean, tokens
separated by spaces). Any refusal, an unknown name included, is a
ValueError.)doc";

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() =
      "The compiled part of quorbel_markdown: render(), Renderer and "
      "__version__.";
  py::options options;
  options.disable_function_signatures();
  // pybind11 keeps the pointers: these must live as long as the module.
  static const std::string kRenderDoc = std::string(kRenderIntro) + kOptionsDoc;
  static const std::string kRendererDoc =
      std::string(kRendererIntro) + kOptionsDoc;
  m.def("render", &render, py::arg("text"), kRenderDoc.c_str());
  py::class_<Renderer>(m, "Renderer", kRendererDoc.c_str())
      .def(py::init(&makeRenderer))
      .def("render", &Renderer::render, py::arg("text"), kRendererRenderDoc)
      .def("__repr__", &Renderer::repr)
      .def_static("_from_text", &rendererFromText, py::arg("pairs"),
                  kFromTextDoc);
  m.attr("__version__") = quorbel_markdown_version();
}
