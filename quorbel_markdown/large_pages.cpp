// Large buffers on large pages.
//
// A large document passes through a few large buffers (the input, the
// normalised text, the engine's HTML, the sanitized HTML), each written
// once from start to end. Backed by 4 KiB pages, every page costs a fault
// on first touch: about a third of the CPU time of converting a 10 MB
// document went to the kernel. Asking for transparent huge pages on each
// large allocation lets the kernel back them with 2 MiB pages, a fault per
// 2 MiB. Where the kernel does not offer them, the request changes nothing.
//
// Only the program does this; the libraries allocate as usual. Builds with
// AddressSanitizer keep its own operator new.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__)

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Asks for large pages on the whole large pages inside [p, p + n).
void adviseLargePages(void* p, std::size_t n) {
  const std::uintptr_t begin =
      (reinterpret_cast<std::uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end =
      (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kLargePage - 1);
  if (end > begin) {
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
}

}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  if (n >= 2 * kLargePage) adviseLargePages(p, n);
  return p;
}

void* operator new[](std::size_t n) { return operator new(n); }

#endif
