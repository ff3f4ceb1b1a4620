// Scratch buffers for rules that render into a buffer of their own before
// handing the result to the renderer (list items, quotes, code, tables,
// link texts). A fresh string for each would be allocated, grown by copying
// as it fills, and freed, once per item. The parser keeps a few buffers
// instead, handed out and back in stack order, which keep their storage: a
// document reuses them, already large enough. Scopes nested deeper than
// there are buffers get a fresh string each, as before.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "markdown/renderer.h"

namespace markdown {

class scratchBuffers {
 public:
  // An empty buffer for the innermost scope, or nullptr when all are in use.
  Buffer* take() {
    if (inUse_ == buffers_.size()) return nullptr;
    Buffer* buffer = &buffers_[inUse_++];
    buffer->clear();
    return buffer;
  }
  // Gives back the buffer taken last. Large storage is let go, as a buffer
  // of its own would have been: a document of a few huge blocks then holds
  // no more memory than before, and the kept ones stay small.
  void giveBack() {
    Buffer& buffer = buffers_[--inUse_];
    if (buffer.capacity() > kKeptCapacity) Buffer().swap(buffer);
  }

 private:
  static constexpr size_t kKeptCapacity = size_t{64} << 10;
  // Lists nested in lists take two each; a few levels cover most documents.
  std::array<Buffer, 8> buffers_;
  size_t inUse_ = 0;
};

// One buffer of `buffers` for the scope of this object, which must be a
// local so that scopes end in the reverse order of their start.
class scratchBuffer {
 public:
  explicit scratchBuffer(scratchBuffers& buffers)
      : buffers_(buffers), taken_(buffers.take()), pooled_(taken_ != nullptr) {
    if (!pooled_) taken_ = &own_.emplace();
  }
  ~scratchBuffer() {
    if (pooled_) buffers_.giveBack();
  }
  scratchBuffer(const scratchBuffer&) = delete;
  scratchBuffer& operator=(const scratchBuffer&) = delete;

  Buffer& buffer() { return *taken_; }

 private:
  scratchBuffers& buffers_;
  Buffer* taken_;
  bool pooled_;
  std::optional<Buffer> own_;
};

}  // namespace markdown
