// Scratch buffers: handed out empty in stack order, storage kept for reuse
// unless large, and a string of its own once every buffer is in use.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "markdown/scratch_buffers.h"

namespace {

using markdown::scratchBuffer;
using markdown::scratchBuffers;

TEST(ScratchBuffers, ReusedEmptyInStackOrder) {
  scratchBuffers buffers;
  const char* firstStorage = nullptr;
  {
    scratchBuffer outer(buffers);
    outer.buffer().assign(100, 'a');
    firstStorage = outer.buffer().data();
    scratchBuffer inner(buffers);
    EXPECT_TRUE(inner.buffer().empty());
    EXPECT_NE(&outer.buffer(), &inner.buffer());
  }
  scratchBuffer again(buffers);
  EXPECT_TRUE(again.buffer().empty());
  EXPECT_EQ(firstStorage, again.buffer().data());
}

TEST(ScratchBuffers, DeepScopesGetBuffersOfTheirOwn) {
  scratchBuffers buffers;
  std::vector<std::unique_ptr<scratchBuffer>> scopes;
  for (int depth = 0; depth < 20; ++depth) {
    scopes.push_back(std::make_unique<scratchBuffer>(buffers));
    scopes.back()->buffer() = std::to_string(depth);
  }
  for (int depth = 0; depth < 20; ++depth) {
    EXPECT_EQ(std::to_string(depth), scopes[depth]->buffer());
  }
  while (!scopes.empty()) scopes.pop_back();  // innermost first
  scratchBuffer after(buffers);
  EXPECT_TRUE(after.buffer().empty());
}

TEST(ScratchBuffers, LargeStorageIsLetGo) {
  scratchBuffers buffers;
  {
    scratchBuffer big(buffers);
    big.buffer().assign(size_t{1} << 20, 'x');
  }
  scratchBuffer next(buffers);
  EXPECT_LT(next.buffer().capacity(), size_t{1} << 20);
}

}  // namespace
