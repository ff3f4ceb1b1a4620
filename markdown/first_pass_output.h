// Where the first pass writes the normalised text: a string of its own, or
// over the input itself when the caller gave the input up.
//
// The pass reads its input from start to end and writes the text in the same
// order. Most of the text is the input's own bytes, and the pass only ever
// takes bytes out (definitions, the carriage return of a pair) or adds a
// few (spaces for a tab, a line feed before a fence, at the end). So the text
// written so far almost always fits in the input bytes already read, and can
// be written over them: a large document is then not held, nor touched, a
// second time. Where the text does outgrow what was read, its pieces are
// put in place later (firstPassOverwriter).
//
// Both writers take the same calls; positions are indexes into the input,
// and `readTo` says that every input byte before it has been read, so the
// writer may overwrite them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {

// Writes into a string of its own. While the text is the input's own bytes
// from the start on, nothing is copied: most documents come through the pass
// unchanged, and then the input serves as the text (unchanged()).
class firstPassAppender {
 public:
  firstPassAppender(std::string_view input, std::string& out)
      : input_(input), out_(out) {}

  void copy(size_t from, size_t to) {
    if (prefixOnly_ && from == prefixEnd_) {
      prefixEnd_ = to;
      return;
    }
    copyPrefix();
    out_.append(input_.data() + from, to - from);
  }
  void fill(size_t count, char c, size_t /*readTo*/) {
    copyPrefix();
    out_.append(count, c);
  }
  void finish() {
    if (unchanged()) return;
    copyPrefix();
    if (out_.empty()) out_.push_back('\n');
  }
  // Whether the text is the whole input as it came (out was left empty).
  bool unchanged() const {
    return prefixOnly_ && prefixEnd_ == input_.size() && !input_.empty();
  }

 private:
  // Writes the input prefix held back so far; later pieces are appended.
  void copyPrefix() {
    if (!prefixOnly_) return;
    prefixOnly_ = false;
    const size_t n = input_.size();
    out_.reserve(n + n / 16 + 1);
    out_.append(input_.data(), prefixEnd_);
  }

  std::string_view input_;
  std::string& out_;
  bool prefixOnly_ = true;
  size_t prefixEnd_ = 0;
};

// Writes over the input string, which ends up holding the text.
//
// While the text fits in what was read, each piece is moved into place at
// once. When a piece does not fit, it and every later piece are only noted,
// with the place of their bytes in the input; the input bytes stay where
// they are, since nothing is written over them. Once the noted text fits in
// what was read (definitions and carriage returns taken out make room), or
// at the end, the noted pieces are put in place from the last to the first:
// each lies ahead of its bytes in the input, so moving the later ones first
// overwrites only bytes already moved. Every byte moves at most once.
class firstPassOverwriter {
 public:
  explicit firstPassOverwriter(std::string& text) : text_(text) {}

  // Appends input[from, to); every byte before `from` has been read.
  void copy(size_t from, size_t to) {
    if (to == from) return;
    if (!noted_.empty() && !settle(from)) {
      if (noted_.back().fill == 0 &&
          noted_.back().from + noted_.back().length == from) {
        noted_.back().length += to - from;
      } else {
        noted_.push_back({from, to - from, 0});
      }
      notedLength_ += to - from;
      settle(to);
      return;
    }
    if (written_ != from) {
      std::memmove(text_.data() + written_, text_.data() + from, to - from);
    }
    written_ += to - from;
  }

  // Appends `count` bytes `c`; every byte before `readTo` has been read.
  void fill(size_t count, char c, size_t readTo) {
    if (count == 0) return;
    if ((noted_.empty() || settle(readTo)) && written_ + count <= readTo) {
      std::memset(text_.data() + written_, c, count);
      written_ += count;
      return;
    }
    noted_.push_back({0, count, c});
    notedLength_ += count;
  }

  // Ends the text: the input has been read to its end.
  void finish() {
    const size_t end = written_ + notedLength_;
    if (end > text_.capacity()) {
      // The text outgrew the input's storage: a new string must hold it,
      // so the noted pieces go straight there rather than moving twice.
      std::string grown;
      grown.reserve(end);
      grown.append(text_, 0, written_);
      for (const piece& p : noted_) {
        if (p.fill == 0) {
          grown.append(text_, p.from, p.length);
        } else {
          grown.append(p.length, p.fill);
        }
      }
      text_.swap(grown);
      return;
    }
    if (end > text_.size()) text_.resize(end);
    if (!noted_.empty()) settle(end);
    text_.resize(written_);
    if (text_.empty()) text_.push_back('\n');
  }

 private:
  // A noted piece: `length` bytes `fill`, or, when `fill` is 0, the input
  // bytes from `from`.
  struct piece {
    size_t from;
    size_t length;
    char fill;
  };

  // Puts the noted pieces in place when they fit before `readTo`; true when
  // nothing is left noted.
  bool settle(size_t readTo) {
    if (written_ + notedLength_ > readTo) return false;
    char* data = text_.data();
    size_t at = written_ + notedLength_;
    for (size_t k = noted_.size(); k-- > 0;) {
      const piece& p = noted_[k];
      at -= p.length;
      if (p.fill == 0) {
        std::memmove(data + at, data + p.from, p.length);
      } else {
        std::memset(data + at, p.fill, p.length);
      }
    }
    written_ += notedLength_;
    notedLength_ = 0;
    noted_.clear();
    return true;
  }

  std::string& text_;
  size_t written_ = 0;
  std::vector<piece> noted_;
  size_t notedLength_ = 0;
};

}  // namespace markdown
