// The renderers of the option sets used last, for a binding whose callers
// pass their options with every call: a server that renders every post with
// the same options builds them once.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <quorbel_markdown/safe_html.h>
#include <quorbel_markdown/text/export.h>

namespace quorbel {

class QUORBEL_MARKDOWN_API RecentRenderers {
 public:
  // Options as a binding collects them: the option's index in
  // OptionCatalogue() and its value in the text form SetOption takes, in
  // index order, each index once. Empty: the defaults.
  using OptionValues = std::vector<std::pair<size_t, std::string>>;

  // The renderer for `values`: the one built for the same values, when it
  // is among the last few used, or one built now (set on default options
  // in index order, then checked). Throws OptionError when the values are
  // refused. Not synchronised: one cache per thread, or used under the
  // caller's own lock. A renderer it gives stays valid however long the
  // caller keeps it.
  SafeHtmlRenderer Get(const OptionValues& values);

 private:
  static constexpr size_t kKept = 8;
  // Most recently used first.
  std::vector<std::pair<OptionValues, SafeHtmlRenderer>> entries_;
};

}  // namespace quorbel
