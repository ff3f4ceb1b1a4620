// Prepared HTML: what a writer that knows most of its output to be safe
// hands the sanitizer, so that only the rest is read again. The writer puts
// text and tags down in the sanitizer's own output form, deciding what the
// policy keeps with the policy's own rules (PreparedTags), and marks the
// HTML it cannot vouch for (an author's) as untrusted. FinishPreparedHtml
// then writes the trusted parts as they are, reads only the untrusted ones,
// and keeps one tag stack across both: its output is what Policy::Sanitize
// gives for the same document written out as plain HTML.
//
// Untrusted HTML that leaves a token open at its end (an unclosed comment,
// a <style> whose text goes on past it) makes what the writer puts after it
// part of that token, which only the plain HTML can settle: from there on
// the writer writes plain HTML (AppendPreparedSwitch), and the sanitizer
// reads all of the rest.
//
// The form, internal to the library: a '<' followed by a letter or '/'
// starts a trusted tag, written as the sanitizer writes tags; "<\x01", eight
// bytes of length and that many bytes are untrusted HTML; "<\x02" switches
// to plain HTML; every other byte is trusted text, which never holds a '<'.
// After the switch, the plain HTML is the bytes with the marks of untrusted
// HTML taken out.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sanitizer/policy.h"

namespace sanitizer {

class InputRelease;

// Literal text ('&' stands for itself), as the sanitizer writes text.
void AppendPreparedText(std::string& out, std::string_view text);

// Text written as HTML, with character references ("&amp;", "&rsquo;") but
// no '<': decoded and written as the sanitizer writes text.
void AppendPreparedHtmlText(std::string& out, std::string_view html);

// HTML the writer cannot vouch for, to be read as Policy::Sanitize reads
// any HTML.
void AppendPreparedUntrusted(std::string& out, std::string_view html);

// Whether untrusted `html`, standing between two pieces of what the writer
// writes, could run into them: it does not open with markup, or it leaves a
// token open at its end. The writer then switches to plain HTML before it.
bool PreparedUntrustedRunsOn(std::string_view html);

// Everything written after this is plain HTML, with untrusted HTML still
// marked as such.
void AppendPreparedSwitch(std::string& out);

// The tags of one element the writer makes itself, decided by a policy
// once: a tag the policy keeps as it stands is written trusted, any other
// as untrusted HTML, which the sanitizer then treats as it always does.
class PreparedTag {
 public:
  // For the lower-case element `name`; `policy` is only read here. With
  // `trusting` false, every tag is written untrusted, in the plain form.
  PreparedTag(const Policy& policy, std::string_view name,
              bool trusting = true);

  // "<name>", "<name/>" ("<name />" untrusted) and "</name>".
  void start(std::string& out) const { out.append(start_); }
  void selfClosing(std::string& out) const { out.append(selfClosing_); }
  void end(std::string& out) const { out.append(end_); }

 private:
  std::string start_;
  std::string selfClosing_;
  std::string end_;
};

// The sanitized fragment for prepared HTML, the same bytes as
// Policy::Sanitize gives for the plain HTML it stands for. `switched` tells
// that the writer switched to plain HTML at some point: what it wrote after
// that may stand before the switch's mark (a link around the HTML that made
// it switch), so that trusted text is then decoded as plain text, not
// copied. nullopt when untrusted HTML without a switch before it runs on
// into what follows it, which the writer's own check rules out.
std::optional<std::string> FinishPreparedHtml(const Policy& policy,
                                              std::string_view prepared,
                                              bool switched);

// FinishPreparedHtml for prepared HTML that its writer hands over piece by
// piece (a Markdown engine, block by block), as SanitizingStream takes
// plain HTML; the same bytes.
class PreparedStream {
 public:
  // `policy` must outlive the stream; `switched` is the writer's flag,
  // read at every call. `expectedSize`, about how many bytes will come,
  // sizes the output once.
  PreparedStream(const Policy& policy, size_t expectedSize,
                 const bool& switched);
  ~PreparedStream();
  PreparedStream(const PreparedStream&) = delete;
  PreparedStream& operator=(const PreparedStream&) = delete;

  // As SanitizingStream::Take: sanitizes what no later byte can change and
  // returns how many bytes of `prepared`, from its start, it used.
  size_t Take(std::string_view prepared);

  // The output, `prepared` being the rest; nullopt as FinishPreparedHtml
  // gives it. Call once, this or FinishReleasingInput.
  std::optional<std::string> Finish(std::string_view prepared);
  // Finish for a caller that gives the rest up: its pages go back to the
  // kernel as the stream moves past them.
  std::optional<std::string> FinishReleasingInput(std::string&& prepared);

 private:
  std::optional<std::string> finish(std::string_view prepared,
                                    InputRelease* release);

  struct State;
  std::unique_ptr<State> state_;
  const bool& switched_;
  bool leftOpen_ = false;  // untrusted HTML ran on; Finish gives nullopt
  // As in SanitizingStream: nothing is used before the input is known not
  // to be blank.
  bool notBlank_ = false;
  size_t blankChecked_ = 0;
};

}  // namespace sanitizer
