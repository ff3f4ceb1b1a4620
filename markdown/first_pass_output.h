// Where the first pass writes the normalised text: a string of its own, or
// over the input itself when the caller gave the input up.
//
// The pass reads its input from start to end and writes the text in the same
// order. Most of the text is the input's own bytes, and the pass only ever
// takes bytes out (definitions, the carriage return of a pair) or adds a
// few (spaces for a tab, a line feed before a fence, at the end). So the text
// written so far almost always fits in the input bytes already read, and can
// be written over them: a large document is then not held, nor touched, a
// second time. The few bytes that do not fit yet wait aside until reading
// makes room for them.
//
// Both writers take the same calls; positions are indexes into the input,
// and `readTo` says that every input byte before it has been read, so the
// writer may overwrite them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace markdown {

// Writes into a string of its own.
class firstPassAppender {
 public:
  firstPassAppender(std::string_view input, std::string& out)
      : input_(input), out_(out) {}

  void copy(size_t from, size_t to) {
    out_.append(input_.data() + from, to - from);
  }
  void fill(size_t count, char c, size_t /*readTo*/) { out_.append(count, c); }
  void finish() {
    if (out_.empty()) out_.push_back('\n');
  }

 private:
  std::string_view input_;
  std::string& out_;
};

// Writes over the input string, which ends up holding the text.
class firstPassOverwriter {
 public:
  explicit firstPassOverwriter(std::string& text)
      : text_(text), data_(text.data()) {}

  // Appends input[from, to); every byte before `from` has been read.
  void copy(size_t from, size_t to) {
    makeRoom(from);
    if (waiting() == 0) {
      if (written_ != from) std::memmove(data_ + written_, data_ + from, to - from);
      written_ += to - from;
      return;
    }
    // Bytes are still waiting and these go after them, so they fill the
    // room from `from` and push the run's last bytes aside in their turn:
    // the aside stays as small as the surplus rather than growing with the
    // run.
    const size_t length = to - from;
    const size_t pending = waiting();
    if (pending >= length) {
      waiting_.append(data_ + from, length);
      makeRoom(to);
      return;
    }
    waiting_.append(data_ + to - pending, pending);
    std::memmove(data_ + from + pending, data_ + from, length - pending);
    std::memcpy(data_ + from, waiting_.data() + waitingFrom_, pending);
    written_ = to;
    waitingFrom_ += pending;
    dropGone();
  }

  // Appends `count` bytes `c`; every byte before `readTo` has been read.
  void fill(size_t count, char c, size_t readTo) {
    makeRoom(readTo);
    if (waiting() == 0) {
      const size_t fits = std::min(count, readTo - written_);
      std::memset(data_ + written_, c, fits);
      written_ += fits;
      count -= fits;
      if (count == 0) return;
    }
    waiting_.append(count, c);
  }

  // Ends the text: the input has been read to its end.
  void finish() {
    makeRoom(text_.size());
    text_.resize(written_);
    text_.append(waiting_, waitingFrom_, std::string::npos);
    if (text_.empty()) text_.push_back('\n');
  }

 private:
  size_t waiting() const { return waiting_.size() - waitingFrom_; }

  // Moves waiting bytes into the read input before `readTo`.
  void makeRoom(size_t readTo) {
    const size_t pending = waiting();
    if (pending == 0) return;
    const size_t fits = std::min(pending, readTo - written_);
    std::memcpy(data_ + written_, waiting_.data() + waitingFrom_, fits);
    written_ += fits;
    waitingFrom_ += fits;
    dropGone();
  }

  void dropGone() {
    if (waitingFrom_ == waiting_.size()) {
      waiting_.clear();
      waitingFrom_ = 0;
    } else if (waitingFrom_ > waiting_.size() / 2) {
      // Bytes that keep waiting while others leave: drop the ones gone, so
      // the aside holds no more than what waits.
      waiting_.erase(0, waitingFrom_);
      waitingFrom_ = 0;
    }
  }

  std::string& text_;
  char* data_;
  size_t written_ = 0;
  std::string waiting_;
  size_t waitingFrom_ = 0;
};

}  // namespace markdown
