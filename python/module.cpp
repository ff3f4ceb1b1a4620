// The Python module quorbel_markdown._core: render() and __version__ over
// the library's C interface.
#include <pybind11/pybind11.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "quorbel_markdown.h"

namespace py = pybind11;

namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

const char kRenderDoc[] = R"(render(text: str | bytes) -> str | bytes

Converts one Markdown document to a sanitized HTML fragment, exactly as the
quorbel_markdown program does, and returns it as the same type as text.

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
GIL, so threads render in parallel.)";

// Returns the result as the same type as `text`; see kRenderDoc.
py::object render(const py::object& text) {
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
                         Py_TYPE(input)->tp_name);
  }
  // A bytes object cannot change, and `text` or `encoded` keeps it alive, so
  // its buffer can be read without the GIL.
  const char* data = PyBytes_AS_STRING(input);
  const size_t size = static_cast<size_t>(PyBytes_GET_SIZE(input));
  size_t outSize = 0;
  std::unique_ptr<char, FreeDeleter> out;
  {
    py::gil_scoped_release unlocked;
    out.reset(quorbel_markdown_render(data, size, &outSize));
  }
  if (!out) throw std::bad_alloc();
  PyObject* result =
      isStr ? PyUnicode_DecodeUTF8(out.get(), static_cast<Py_ssize_t>(outSize),
                                   "surrogateescape")
            : PyBytes_FromStringAndSize(out.get(),
                                        static_cast<Py_ssize_t>(outSize));
  if (!result) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(result);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The compiled part of quorbel_markdown: render() and __version__.";
  py::options options;
  options.disable_function_signatures();
  m.def("render", &render, py::arg("text"), kRenderDoc);
  m.attr("__version__") = quorbel_markdown_version();
}
