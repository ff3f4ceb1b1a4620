// Sanitizing HTML that its producer writes piece by piece, so that the
// whole of it never has to exist at once: a Markdown engine can hand each
// block over while its bytes are still in the cache, and reuse its buffer.
// The output is exactly what Policy::Sanitize gives for the pieces joined.
// Internal to the library.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "sanitizer/policy.h"

namespace sanitizer {

class InputRelease;

class SanitizingStream {
 public:
  // `policy` must outlive the stream. `expectedSize`, about how many bytes
  // of HTML will come, sizes the output once.
  SanitizingStream(const Policy& policy, size_t expectedSize);
  ~SanitizingStream();
  SanitizingStream(const SanitizingStream&) = delete;
  SanitizingStream& operator=(const SanitizingStream&) = delete;

  // `html` is the input from where the last call stopped on. Sanitizes what
  // no later byte can change and returns how many bytes of `html`, from its
  // start, it used; the caller hands the others over again at the next
  // call, followed by more. It may use none: a token that runs up to the
  // end of `html`, a comment left open, say, waits for more input, and so
  // does a prefix that could still turn out to be a blank document.
  size_t Take(std::string_view html);

  // The sanitized output, `html` being the rest of the input. Call once,
  // this or FinishReleasingInput.
  std::string Finish(std::string_view html);
  // Finish for a caller that gives the rest up: its pages go back to the
  // kernel as the sanitizer moves past them (see
  // Policy::SanitizeReleasingInput); a producer that could not hand over a
  // long last piece early leaves it all here.
  std::string FinishReleasingInput(std::string&& html);

 private:
  // Both Finishes: sanitizes the rest, `html`, sizing the output for it.
  std::string finish(std::string_view html, InputRelease* release);

  struct State;
  std::unique_ptr<State> state_;
  size_t used_ = 0;  // input bytes sanitized by Take
  // Whether the input is known to hold more than white space (a blank
  // input comes back unchanged), and how much of it was looked at for that.
  bool notBlank_ = false;
  size_t blankChecked_ = 0;
  // Take does nothing until `html` is at least this long: what waited is
  // read again only once as much again has come, which keeps a token that
  // waits across many pieces (an unclosed comment) from being read again
  // and again.
  size_t waitFor_ = 0;
};

}  // namespace sanitizer
