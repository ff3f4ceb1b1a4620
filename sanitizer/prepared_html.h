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

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sanitizer/escape.h"
#include "sanitizer/policy.h"
#include "sanitizer/tokenizer.h"

namespace sanitizer {

class InputRelease;

// The mark of untrusted HTML: "<\x01" and eight bytes of length.
inline constexpr size_t kUntrustedMarkSize = 2 + sizeof(uint64_t);

// Writes the mark of `length` bytes of untrusted HTML at `mark`, which has
// room for kUntrustedMarkSize bytes.
inline void WriteUntrustedMark(char* mark, uint64_t length) {
  mark[0] = '<';
  mark[1] = '\x01';
  std::memcpy(mark + 2, &length, sizeof length);
}

// The length that the mark at `mark` states.
inline uint64_t UntrustedMarkLength(const char* mark) {
  uint64_t length;
  std::memcpy(&length, mark + 2, sizeof length);
  return length;
}

// Literal text ('&' stands for itself), as the sanitizer writes text.
void AppendPreparedText(std::string& out, std::string_view text);

// AppendPreparedText for the many short runs of text a writer hands over:
// those with nothing to escape are copied here.
inline void AppendPreparedShortText(std::string& out, std::string_view text) {
  if (text.size() <= 8) {
    bool plain = true;
    for (const char c : text) plain &= !kEscapedInText[static_cast<uint8_t>(c)];
    if (plain) {
      out.append(text.data(), text.size());
      return;
    }
  }
  AppendPreparedText(out, text);
}

// Text written as HTML, with character references ("&amp;", "&rsquo;") but
// no '<': decoded and written as the sanitizer writes text.
void AppendPreparedHtmlText(std::string& out, std::string_view html);

// HTML the writer cannot vouch for, to be read as Policy::Sanitize reads
// any HTML.
void AppendPreparedUntrusted(std::string& out, std::string_view html);

// Untrusted HTML from one input (a document's author), written as
// AppendPreparedUntrusted writes it, except that HTML whose bytes start
// where those of the piece written last ended, in a buffer that still ends
// with that piece, goes into that piece's mark: a run of raw tags side by
// side in the input costs one mark, and the reader, which joins adjacent
// pieces anyway, finds one piece.
class PreparedUntrustedWriter {
 public:
  // Inline: called for every raw tag.
  void append(std::string& out, std::string_view html) {
    if (html.data() == inputEnd_ && endsWithLast(out)) {
      WriteUntrustedMark(out.data() + mark_,
                         end_ - mark_ - kUntrustedMarkSize + html.size());
      out.append(html);
    } else {
      buffer_ = &out;
      mark_ = out.size();
      AppendPreparedUntrusted(out, html);
    }
    end_ = out.size();
    inputEnd_ = html.data() + html.size();
  }

 private:
  // Whether `out` still ends with the piece written last: the same buffer,
  // of the same size, with that piece's mark in place. A buffer cut and
  // written again to the same size could hold a mark's bytes there only as
  // the mark of a piece that ends where the buffer does (a writer's own
  // HTML has its '<' escaped), or inside HTML of the input, which would
  // have gone through this writer, and moved it, since.
  bool endsWithLast(const std::string& out) const {
    if (&out != buffer_ || out.size() != end_) return false;
    const char* const mark = out.data() + mark_;
    return mark[0] == '<' && mark[1] == '\x01' &&
           UntrustedMarkLength(mark) == end_ - mark_ - kUntrustedMarkSize;
  }

  const std::string* buffer_ = nullptr;
  const char* inputEnd_ = nullptr;  // where the last piece's bytes ended
  size_t mark_ = 0;                 // where its mark stands in the buffer
  size_t end_ = 0;                  // and where it ends
};

// Whether untrusted `html`, standing between two pieces of what the writer
// writes, could run into them: it does not open with markup, or it leaves a
// token open at its end. The writer then switches to plain HTML before it.
bool PreparedUntrustedRunsOn(std::string_view html);

// AppendPreparedComments for HTML that opens with a comment.
bool AppendPreparedOpeningComments(std::string& out, std::string_view html);

// Untrusted `html` that is only comments, with text between or after them
// that holds no '&' and no carriage return (the plain HTML's own text runs
// could not carry on past it): written here as the sanitizer writes it, the
// comments dropped and the text trusted, so that nothing of it needs
// reading; returns true. Any other HTML: writes nothing and returns false.
// Inline, as most HTML a writer hands over opens with no comment.
inline bool AppendPreparedComments(std::string& out, std::string_view html) {
  return html.starts_with("<!--") && AppendPreparedOpeningComments(out, html);
}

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
  void start(std::string& out) const { out.append(start_.data(), start_.size()); }
  void selfClosing(std::string& out) const {
    out.append(selfClosing_.data(), selfClosing_.size());
  }
  void end(std::string& out) const { out.append(end_.data(), end_.size()); }

  // Whether all three are written trusted; whether the end tag is.
  bool trusted() const { return trusted_ && endTrusted_; }
  bool endTrusted() const { return endTrusted_; }

 private:
  std::string start_;
  std::string selfClosing_;
  std::string end_;
  bool trusted_;
  bool endTrusted_;
};

// The rules a policy has for start tags with attributes, made once for
// every PreparedTagWriter of the policy. Only read after it is made.
class PreparedTagRules {
 public:
  // `policy` must outlive this.
  explicit PreparedTagRules(const Policy& policy);
  ~PreparedTagRules();

 private:
  friend class PreparedTagWriter;
  struct Rules;
  std::unique_ptr<const Rules> rules_;
};

// Writes the start tags with attributes of elements the writer makes
// itself, one at a time, as the sanitizer keeps them: the attributes the
// policy keeps, checked, normalised and marked by the sanitizer's own code
// (URLs, link rel and target, id prefixes, the image proxy), trusted; a tag
// whose fate depends on what stands around it is written untrusted. One
// writer serves one document.
class PreparedTagWriter {
 public:
  explicit PreparedTagWriter(const PreparedTagRules& rules);
  ~PreparedTagWriter();
  PreparedTagWriter(const PreparedTagWriter&) = delete;
  PreparedTagWriter& operator=(const PreparedTagWriter&) = delete;

  // Starts a tag of the lower-case element `name`.
  void begin(std::string_view name);
  // Adds an attribute: a lower-case `key` and a value as it would stand
  // between double quotes in HTML (escaped, its references decoded as the
  // tokenizer decodes them).
  void attribute(std::string_view key, std::string_view htmlValue);
  // Writes the tag, "/>"-closed when `selfClosing`. Returns whether the
  // sanitizer must read it: it was written untrusted, or it has an id that
  // must not repeat one before it.
  bool write(std::string& out, bool selfClosing);

 private:
  struct Ids;
  const PreparedTagRules::Rules& rules_;
  std::unique_ptr<Ids> ids_;
  std::string name_;
  // The tag's attributes, decoded; the strings are kept for the next tag.
  std::vector<Attribute> attributes_;
  std::vector<Attribute> kept_;
  size_t count_ = 0;
  // The tag as plain HTML, when it must be written untrusted.
  std::string plain_;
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

// FinishPreparedHtml for prepared HTML that its writer is still writing
// into one buffer (a Markdown engine, block by block): the stream turns the
// buffer into the sanitized output where it stands. Same bytes.
//
// Prepared HTML that holds only trusted text and trusted tags without ids,
// well nested, is its own sanitized form: nothing in it needs reading. The
// writer says whether what it wrote since the last call holds anything to
// read, `mustRead`, which the stream clears when it has read it. What needs
// no reading stays as it is, untouched; what must be read is read as
// FinishPreparedHtml reads and its output put in its place, and so is
// everything after it until the reading is back where nothing it read
// bears on what comes next. Between two calls the writer must only append,
// and each call must come where the writer's own elements are all closed
// (after a top-level block).
class PreparedStream {
 public:
  // `policy` must outlive the stream; `switched` and `mustRead` are the
  // writer's flags, read at every call. The stream clears `switched` where
  // the plain HTML after a switch has left no token open, and the writer
  // writes prepared HTML again from there. With `readAll`, everything is
  // read.
  PreparedStream(const Policy& policy, bool& switched, bool& mustRead,
                 bool readAll);
  ~PreparedStream();
  PreparedStream(const PreparedStream&) = delete;
  PreparedStream& operator=(const PreparedStream&) = delete;

  // Sanitizes in place what `buffer` holds since the last call, but its
  // last byte (which the writer may still look at).
  void Edit(std::string& buffer);

  // The whole buffer sanitized; nullopt as FinishPreparedHtml gives it.
  // Call once.
  std::optional<std::string> Finish(std::string&& buffer);

 private:
  // Reads the buffer from done_ to `end`, putting the output in its place.
  void read(std::string& buffer, size_t end, bool final);

  struct State;
  std::unique_ptr<State> state_;
  bool& switched_;
  bool& mustRead_;
  const bool readAll_;
  size_t done_ = 0;        // bytes at the buffer's start in their final form
  bool reading_ = false;   // reading goes on into what comes next
  bool leftOpen_ = false;  // untrusted HTML ran on; Finish gives nullopt
};

}  // namespace sanitizer
