// Internal invariants of the engine. They only fail on a programming error;
// the program then stops with a fixed message on standard error.
#pragma once

namespace markdown {

[[noreturn]] void invariantFailure(const char* message);

}  // namespace markdown
