#include "sanitizer/input_release.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sanitizer {

namespace {

uintptr_t pageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

InputRelease::InputRelease(std::string_view input)
    : begin_(input.data()), size_(input.size()), released_(0), next_(kStep) {}

void InputRelease::release(size_t position) {
  next_ = position + kStep;
  if (position > size_ || position < kMargin) return;
  const uintptr_t page = pageSize();
  const uintptr_t start = reinterpret_cast<uintptr_t>(begin_);
  // The first page wholly inside the input that is not released yet, and
  // the end of the last page wholly before the margin.
  const uintptr_t from = (start + released_ + page - 1) & ~(page - 1);
  const uintptr_t to = (start + position - kMargin) & ~(page - 1);
  if (to <= from) return;
  ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  released_ = to - start;
}

}  // namespace sanitizer
