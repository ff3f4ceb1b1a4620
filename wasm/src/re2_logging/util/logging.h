// RE2's logging, as the WebAssembly build compiles RE2: found before RE2's
// own util/logging.h, with the same macros. A module in a page has no
// standard error to write to, and RE2's messages go nowhere the caller sees
// (the library gives RE2 only its own fixed patterns), so messages are
// dropped; this leaves out the C++ streams and locales RE2's version brings,
// a quarter of the module. What RE2 stops on still stops: a failed CHECK or
// a FATAL message aborts, as it does natively.
#ifndef UTIL_LOGGING_H_
#define UTIL_LOGGING_H_

#include <assert.h>
#include <stdlib.h>

#include "util/util.h"

#define DCHECK(condition) assert(condition)
#define DCHECK_EQ(val1, val2) assert((val1) == (val2))
#define DCHECK_NE(val1, val2) assert((val1) != (val2))
#define DCHECK_LE(val1, val2) assert((val1) <= (val2))
#define DCHECK_LT(val1, val2) assert((val1) < (val2))
#define DCHECK_GE(val1, val2) assert((val1) >= (val2))
#define DCHECK_GT(val1, val2) assert((val1) > (val2))

#define CHECK(x) if (x) {} else LogMessageFatal().stream()
#define CHECK_LT(x, y) CHECK((x) < (y))
#define CHECK_GT(x, y) CHECK((x) > (y))
#define CHECK_LE(x, y) CHECK((x) <= (y))
#define CHECK_GE(x, y) CHECK((x) >= (y))
#define CHECK_EQ(x, y) CHECK((x) == (y))
#define CHECK_NE(x, y) CHECK((x) != (y))

#define LOG_INFO LogMessage()
#define LOG_WARNING LogMessage()
#define LOG_ERROR LogMessage()
#define LOG_FATAL LogMessageFatal()
#define LOG_QFATAL LOG_FATAL
#ifdef NDEBUG
#define LOG_DFATAL LOG_ERROR
#else
#define LOG_DFATAL LOG_FATAL
#endif

#define LOG(severity) LOG_##severity.stream()
#define VLOG(x) if ((x) > 0) {} else LOG_INFO.stream()

// Takes whatever a message is made of and keeps none of it.
class LogSink {
 public:
  template <typename T>
  LogSink& operator<<(const T&) { return *this; }
};

class LogMessage {
 public:
  LogSink& stream() { return sink_; }

 private:
  LogSink sink_;
};

class LogMessageFatal : public LogMessage {
 public:
  ATTRIBUTE_NORETURN ~LogMessageFatal() { abort(); }
};

#endif  // UTIL_LOGGING_H_
