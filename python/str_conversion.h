// A str's UTF-8 form and the str of UTF-8 bytes, both under the
// surrogateescape error handler, in the module's own code: sixteen bytes at a
// time where the text is ASCII, which is most of any post, where the
// interpreter's own codecs go a character at a time. Where the bytes or the
// characters need the handler's escapes, or are refused by it, the
// interpreter's codecs do the work, so that their results and errors stay
// exactly Python's.
#ifndef QUORBEL_PYTHON_STR_CONVERSION_H_
#define QUORBEL_PYTHON_STR_CONVERSION_H_

#include <Python.h>

#include <memory>
#include <string_view>

namespace quorbel_python {

// The UTF-8 form of a ready str. `storage` holds it when the str's own
// buffer is not it (an ASCII str's is). Returns false, with nothing raised,
// for a str holding a surrogate the handler does not map to a byte; the
// caller then asks the interpreter, which raises what Python raises.
bool Utf8OfStr(PyObject* str, std::unique_ptr<char[]>& storage,
               std::string_view& utf8);

// A new str of `utf8` decoded with surrogateescape; nullptr with an
// exception set when the interpreter cannot make it.
PyObject* StrOfUtf8(std::string_view utf8);

}  // namespace quorbel_python

#endif  // QUORBEL_PYTHON_STR_CONVERSION_H_
