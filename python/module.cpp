// The Python module quorbel_markdown._core: render(), Renderer, OPTIONS and
// __version__ over the library's C++ interface. It converts Python values to
// the options' text forms and the library's refusals to Python exceptions;
// every check of a value is the library's. What options there are, their
// types, which one is secret and what the docstrings say of them all come
// from the library's option catalogue when the module loads.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <quorbel_markdown.h>
#include <quorbel_markdown/recent_renderers.h>
#include <quorbel_markdown/safe_html.h>
#include <quorbel_markdown/site_options.h>

#include "str_conversion.h"

namespace py = pybind11;

namespace {

using quorbel::OptionKind;
using quorbel::SafeHtmlRenderer;
using OptionValues = quorbel::RecentRenderers::OptionValues;

// A keyword is spelled as the catalogue spells its option, so the library's
// messages need no respelling.
using Option = quorbel::OptionInfo;

// The catalogue as Python looks it up, built once when the module loads,
// and render()'s renderers of the option sets used last. Touched only with
// the GIL held; never destroyed, since a thread may still render after the
// interpreter has begun to shut down.
struct Module {
  std::span<const Option> options = quorbel::OptionCatalogue();
  PyObject* byName;             // dict: keyword -> catalogue index
  std::string optionList;       // "hard_breaks, typography, ..."
  quorbel::RecentRenderers recent;
};

Module* loaded = nullptr;

Module* buildModule() {
  auto* m = new Module;
  m->byName = PyDict_New();
  if (m->byName == nullptr) throw py::error_already_set();
  for (size_t i = 0; i < m->options.size(); ++i) {
    const Option& info = m->options[i];
    const py::int_ index(i);
    if (PyDict_SetItemString(m->byName, info.name, index.ptr()) != 0) {
      throw py::error_already_set();
    }
    if (i > 0) m->optionList += ", ";
    m->optionList += info.name;
  }
  return m;
}

std::string typeName(PyObject* value) { return Py_TYPE(value)->tp_name; }

// Raises `type` with a message that may quote what was refused as given,
// bytes that are not UTF-8 included.
[[noreturn]] void raiseMessage(PyObject* type, std::string_view message) {
  PyObject* text = PyUnicode_DecodeUTF8(
      message.data(), static_cast<Py_ssize_t>(message.size()), "backslashreplace");
  if (text != nullptr) {
    PyErr_SetObject(type, text);
    Py_DECREF(text);
  }
  throw py::error_already_set();
}

// A refusal by the library as ValueError: the option's name, ": " and the
// library's reason.
[[noreturn]] void raiseRefusal(const quorbel::OptionError& e) {
  if (e.option() >= loaded->options.size()) raiseMessage(PyExc_ValueError, e.what());
  raiseMessage(PyExc_ValueError,
               std::string(loaded->options[e.option()].name) + ": " + e.reason());
}

// The UTF-8 form of a str, refusing what the library's text form cannot
// take. The messages never quote the value, which may be a secret.
std::string utf8Value(std::string_view name, PyObject* value) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(value, &size);
  if (data == nullptr) {
    PyErr_Clear();
    throw py::value_error(std::string(name) +
                          ": not encodable as UTF-8 (it holds a lone "
                          "surrogate)");
  }
  std::string text(data, static_cast<size_t>(size));
  // The C interface ends a value at its first NUL; none of the three
  // interfaces takes one.
  if (text.find('\0') != std::string::npos) {
    throw py::value_error(std::string(name) +
                          ": a NUL character cannot appear in it");
  }
  return text;
}

// The text form of one keyword argument's value; TypeError when the Python
// type is not the option's: bool for a boolean, str for text, and for a
// list of tokens a str of space-separated tokens or a list or tuple of str.
std::string textOf(const Option& option, PyObject* value) {
  const std::string name = option.name;
  switch (option.kind) {
    case OptionKind::Boolean:
      if (!PyBool_Check(value)) {
        throw py::type_error(name + " must be a bool, not " + typeName(value));
      }
      return value == Py_True ? "true" : "false";
    case OptionKind::Text:
      if (!PyUnicode_Check(value)) {
        throw py::type_error(name + " must be a str, not " + typeName(value));
      }
      return utf8Value(name, value);
    case OptionKind::Tokens:
      if (PyUnicode_Check(value)) return utf8Value(name, value);
      if (PyList_Check(value) || PyTuple_Check(value)) {
        // A list cannot change under us: the GIL is held throughout.
        const Py_ssize_t count = PySequence_Fast_GET_SIZE(value);
        std::string joined;
        for (Py_ssize_t i = 0; i < count; ++i) {
          PyObject* item = PySequence_Fast_GET_ITEM(value, i);
          if (!PyUnicode_Check(item)) {
            throw py::type_error(name + " must hold str, not " + typeName(item));
          }
          if (i > 0) joined += ' ';
          joined += utf8Value(name, item);
        }
        return joined;
      }
      throw py::type_error(name +
                           " must be a str or a list or tuple of str, not " +
                           typeName(value));
  }
  throw std::logic_error("an option of a kind this module does not know");
}

// The keyword arguments of `function` as options, in catalogue order (the
// text forms identify a set of options in the cache, where the Python
// values would not: 1 == True); TypeError for an unknown name or a value
// of the wrong type.
OptionValues optionValues(const char* function, const py::dict& kwargs) {
  OptionValues values;
  values.reserve(kwargs.size());
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  Py_ssize_t position = 0;
  while (PyDict_Next(kwargs.ptr(), &position, &key, &value)) {
    PyObject* index = PyDict_GetItemWithError(loaded->byName, key);
    if (index == nullptr) {
      if (PyErr_Occurred()) throw py::error_already_set();
      throw py::type_error(std::string(function) +
                           "() got an unexpected keyword argument " +
                           py::repr(key).cast<std::string>() +
                           "; the options are " + loaded->optionList);
    }
    const size_t i = PyLong_AsSize_t(index);
    values.emplace_back(i, textOf(loaded->options[i], value));
  }
  std::sort(values.begin(), values.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return values;
}

// The renderer for options in text form, built or found among those used
// last; ValueError when the library refuses them.
SafeHtmlRenderer rendererFor(const OptionValues& values) {
  try {
    return loaded->recent.Get(values);
  } catch (const quorbel::OptionError& e) {
    raiseRefusal(e);
  }
}

// `text` rendered by `renderer` (nullptr: the program's own output), as the
// same type as `text`; see kRenderIntro.
py::object renderWith(const SafeHtmlRenderer* renderer, const py::object& text) {
  PyObject* input = text.ptr();
  const bool isStr = PyUnicode_Check(input);
  std::unique_ptr<char[]> storage;  // the UTF-8 form of a str, when it is not the str's own
  py::object encoded;               // or the interpreter's, when the str needs it
  std::string_view markdown;
  if (isStr) {
    if (PyUnicode_READY(input) != 0) throw py::error_already_set();
    if (!quorbel_python::Utf8OfStr(input, storage, markdown)) {
      // A surrogate that surrogateescape does not map: Python's own error.
      encoded = py::reinterpret_steal<py::object>(
          PyUnicode_AsEncodedString(input, "utf-8", "surrogateescape"));
      if (!encoded) throw py::error_already_set();
      markdown = std::string_view(PyBytes_AS_STRING(encoded.ptr()),
                                  static_cast<size_t>(PyBytes_GET_SIZE(encoded.ptr())));
    }
  } else if (PyBytes_Check(input)) {
    markdown = std::string_view(PyBytes_AS_STRING(input),
                                static_cast<size_t>(PyBytes_GET_SIZE(input)));
  } else {
    throw py::type_error(std::string("render() takes str or bytes, not ") +
                         typeName(input));
  }
  // A str or bytes object cannot change, and `text`, `storage` or `encoded`
  // keeps the bytes alive, so they can be read without the GIL.
  std::string out;
  {
    py::gil_scoped_release unlocked;
    out = renderer == nullptr ? quorbel::RenderSafeHtml(markdown)
                              : renderer->Render(markdown);
  }
  PyObject* result =
      isStr ? quorbel_python::StrOfUtf8(out)
            : PyBytes_FromStringAndSize(out.data(), static_cast<Py_ssize_t>(out.size()));
  if (!result) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(result);
}

py::object render(const py::object& text, const py::kwargs& kwargs) {
  // No options: the program's own output, with no options built at all.
  if (kwargs.empty()) return renderWith(nullptr, text);
  const SafeHtmlRenderer renderer = rendererFor(optionValues("render", kwargs));
  return renderWith(&renderer, text);
}

// Options built once, for any number of documents and threads. Nothing
// changes it after construction, which is what makes sharing it safe.
class Renderer {
 public:
  Renderer(SafeHtmlRenderer renderer, std::string repr)
      : renderer_(std::move(renderer)), repr_(std::move(repr)) {}

  py::object render(const py::object& text) const {
    return renderWith(&renderer_, text);
  }
  const std::string& repr() const { return repr_; }

 private:
  SafeHtmlRenderer renderer_;
  std::string repr_;
};

bool isSecret(std::string_view name) {
  for (const Option& option : loaded->options) {
    if (option.secret && std::string_view(option.name) == name) return true;
  }
  return false;
}

// "Renderer(name=value, ...)" with the values as Python shows them, and the
// secret ones hidden.
template <typename Items, typename Show>
std::string rendererRepr(const Items& items, Show show) {
  std::string out = "Renderer(";
  bool first = true;
  for (const auto& [name, value] : items) {
    if (!first) out += ", ";
    first = false;
    out += name;
    out += '=';
    out += isSecret(name) ? std::string("<hidden>") : show(value);
  }
  return out + ")";
}

Renderer makeRenderer(const py::kwargs& kwargs) {
  const OptionValues values = optionValues("Renderer", kwargs);
  std::vector<std::pair<std::string_view, py::object>> shown;
  for (const auto& [index, text] : values) {
    const char* name = loaded->options[index].name;
    shown.emplace_back(name, kwargs[py::str(name)]);
  }
  std::string repr = rendererRepr(
      shown, [](const py::object& v) { return py::repr(v).cast<std::string>(); });
  return Renderer(rendererFor(values), std::move(repr));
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
  if (PyUnicode_Check(item.ptr())) return utf8Value(label, item.ptr());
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
  // Text from a command line or a file, set in the order given: any
  // refusal, an unknown name included, is a ValueError with the library's
  // message.
  try {
    quorbel::SiteOptions options;
    for (const auto& [name, value] : named) {
      quorbel::SetOption(options, name, value);
    }
    SafeHtmlRenderer renderer(options);
    std::string repr = rendererRepr(named, [](const std::string& v) {
      py::object shown = py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
          v.data(), static_cast<Py_ssize_t>(v.size()), "backslashreplace"));
      if (!shown) throw py::error_already_set();
      return py::repr(shown).cast<std::string>();
    });
    return Renderer(std::move(renderer), std::move(repr));
  } catch (const quorbel::OptionError& e) {
    raiseRefusal(e);
  }
}

// An option's default as a keyword takes it: True or False, or the str.
py::object defaultValue(const quorbel::OptionInfo& info) {
  if (info.kind == OptionKind::Boolean) {
    return py::bool_(std::string_view(info.defaultValue) == "true");
  }
  return py::str(info.defaultValue);
}

// `text` broken into lines of at most `width` columns where it has spaces,
// each line after `indent`.
std::string wrapped(std::string_view text, size_t indent, size_t width) {
  std::string out;
  std::string line;
  auto flush = [&] {
    out.append(indent, ' ');
    out += line;
    out += '\n';
    line.clear();
  };
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) flush();
    if (!line.empty()) line += ' ';
    line += word;
    at = end + 1;
  }
  if (!line.empty()) flush();
  return out;
}

const char* pythonType(OptionKind kind) {
  switch (kind) {
    case OptionKind::Boolean: return "bool";
    case OptionKind::Text: return "str";
    case OptionKind::Tokens: return "str | list[str]";
  }
  return "object";
}

// The options part of the docstrings of render and Renderer.
std::string optionsDoc() {
  std::string doc =
      "Options (keyword arguments; each may be left out, and none given gives\n"
      "exactly the quorbel_markdown program's output):\n\n";
  for (const quorbel::OptionInfo& info : quorbel::OptionCatalogue()) {
    doc += "  ";
    doc += info.name;
    doc += ": ";
    doc += pythonType(info.kind);
    doc += " = ";
    doc += py::repr(defaultValue(info)).cast<std::string>();
    doc += '\n';
    std::string summary = info.summary;
    if (!summary.empty()) summary[0] = static_cast<char>(std::toupper(summary[0]));
    summary += '.';
    if (info.secret) summary += " Secret: a Renderer's repr hides it.";
    doc += wrapped(summary, 6, 76);
  }
  doc +=
      "\nA list of tokens is a str of tokens separated by spaces, or a list or\n"
      "tuple of str. An unknown keyword, or a value of another type (1 for a\n"
      "bool, a set for a list), raises TypeError; a value the library refuses,\n"
      "or options that do not go together (an image proxy without its key),\n"
      "raise ValueError with the library's one-line reason.";
  return doc;
}

// OPTIONS: each option as (name, kind, default, secret, summary), in the
// catalogue's order.
py::tuple optionsTuple(const py::object& type) {
  const auto catalogue = quorbel::OptionCatalogue();
  py::tuple all(catalogue.size());
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const quorbel::OptionInfo& info = catalogue[i];
    all[i] = type(info.name, quorbel::OptionKindName(info.kind), defaultValue(info),
                  py::bool_(info.secret), info.summary);
  }
  return all;
}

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
Its repr shows the options, except the value of a secret one.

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

const char kOptionsAttrDoc[] =
    "Every option render and Renderer take, in a fixed order, as Option("
    "name, kind, default, secret, summary): kind is 'boolean', 'text' or "
    "'tokens', default the value that gives the program's output, secret "
    "whether the value is kept out of reprs and messages.";

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() =
      "The compiled part of quorbel_markdown: render(), Renderer, OPTIONS "
      "and __version__.";
  if (loaded == nullptr) loaded = buildModule();
  py::options options;
  options.disable_function_signatures();
  // pybind11 keeps the pointers: these must live as long as the module.
  static const std::string kOptionsDoc = optionsDoc();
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
  const py::object optionType = py::module_::import("collections")
      .attr("namedtuple")("Option", "name kind default secret summary",
                          py::arg("module") = "quorbel_markdown._core");
  optionType.attr("__doc__") = kOptionsAttrDoc;
  m.attr("Option") = optionType;
  m.attr("OPTIONS") = optionsTuple(optionType);
  m.attr("__version__") = quorbel_markdown_version();
}
