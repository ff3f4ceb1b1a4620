// Gives the pages of a large input back to the kernel as a reader moves
// through it from start to end. Internal to the sanitizing engine.
//
// A reader that owns its input and never looks back keeps every page it
// has passed resident until it frees the whole buffer at the end, so a
// large document and its output are both fully resident at once. Telling
// the kernel that the pages well behind the reader are no longer needed
// lets it take them at once; they read as zeros afterwards, which nobody
// does.
#pragma once

#include <cstddef>
#include <string_view>

namespace sanitizer {

class InputRelease {
 public:
  // Pages are released in steps of this many bytes read...
  static constexpr size_t kStep = size_t{4} << 20;
  // ...and only those lying at least this far behind the reader.
  static constexpr size_t kMargin = size_t{256} << 10;

  // `input` is the reader's own buffer; it must stay allocated while this
  // is used, and only whole pages inside it are ever released.
  explicit InputRelease(std::string_view input);

  // The first reader position at which release() has something to give.
  size_t nextPosition() const { return next_; }

  // The reader will never look at input bytes before `position` again:
  // releases the whole pages lying before `position - kMargin`.
  void release(size_t position);

 private:
  const char* begin_;
  size_t size_;
  size_t released_;  // bytes from begin_ whose whole pages are released
  size_t next_;
};

}  // namespace sanitizer
